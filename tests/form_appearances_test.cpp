// Generated appearances at object level: the builder's operators and
// streams, the Helvetica fallback's literal strings, line wrapping, field
// appearances, and flattening of annotations into page content.

#include <gtest/gtest.h>

#include "pdf/forms/appearance_builder.h"
#include "pdf/forms/appearance_fonts.h"
#include "pdf/forms/field_appearances.h"
#include "pdf/forms/form_edits.h"
#include "pdf/objects/stream_data.h"
#include "support/object_documents.h"

namespace {

// Returns the content with filters undone, so tests compare operators however the stream is
// stored.
std::string stream_text(QPDFObjectHandle stream) {
  Bytes data = decoded_stream_content(stream);
  return {data.begin(), data.end()};
}

// A catalog with an AcroForm over /Fields, one Letter page with the given
// entries, and the objects from 4 on.
ObjectDocument page_document(const std::string& fields, const std::string& page_entries,
                             std::vector<AssembledObject> objects) {
  // The fixed objects take numbers 1 to 3, so callers must number theirs from 4 and can refer to
  // the page as 3 0 R.
  objects.insert(objects.begin(),
                 {{1, 0, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>"},
                  {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries + " >>"}});
  return load_objects(objects);
}

// The handle refers to the document's own object: replacing a key through it edits the document,
// and a handle kept across an edit shows the new state.
QPDFObjectHandle object(ObjectDocument& document, int number) { return document.qpdf().getObjectByID(number, 0); }

}  // namespace

TEST(AppearanceFonts, FallbackLiteralStringsEscapeAndMapToWinAnsi) {
  // Delimiters and backslashes get a backslash, and characters beyond ASCII become octal WinAnsi
  // codes: é is 0xE9, octal 351, and the euro sign is 0x80, octal 200. What WinAnsi lacks, and
  // control characters such as the tab, turn into a question mark.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(a)", "(\\(a\\))"}, {"a\\b", "(a\\\\b)"}, {"é", "(\\351)"},   {"€", "(\\200)"},
      {"—", "(\\227)"},     {"✓", "(?)"},         {"x\ty", "(x?y)"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(winansi_literal(text), literal) << text;
  auto document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"}});
  // Empty text, blanks and control characters leave nothing to choose a font for, so the fallback
  // serves with a single resource.
  for (const char* blank : {"", "   ", "\x01\x02"}) {
    const AppearanceFonts fonts = appearance_fonts(document, blank);
    EXPECT_TRUE(fonts.fallback) << blank;
    ASSERT_EQ(fonts.resources.size(), 1u);
    EXPECT_EQ(fonts.resources[0].first, "Helv");
  }
  EXPECT_EQ(text_width(helvetica_fallback(), "", 12), 0);
  // The operator is a complete text object with its own BT and ET, and numbers are written without
  // trailing zeros.
  EXPECT_EQ(text_op(helvetica_fallback(), "Hi", 2, 3.5f, 10), "BT\n2 3.5 Td\n/Helv 10 Tf\n(Hi) Tj\nET");
}

TEST(AppearanceFonts, WrappingBreaksAtWordsParagraphsAndCjkCharacters) {
  const AppearanceFonts helv = helvetica_fallback();
  // 10 pt fallback: "word " is about 26 points wide.
  EXPECT_EQ(wrap_lines(helv, "", 10, 100), std::vector<std::string>{""});
  // At this width only the line breaks split the text, and the blank paragraph is kept as an empty
  // line.
  EXPECT_EQ(wrap_lines(helv, "one two\n\nthree", 10, 1000),
            (std::vector<std::string>{"one two", "", "three"}));
  // A carriage return with its line feed counts as one break, and a break at the end opens a last,
  // empty line.
  EXPECT_EQ(wrap_lines(helv, "a\r\n", 10, 100), (std::vector<std::string>{"a", ""}));
  // The blank at which a line is broken belongs to neither line.
  EXPECT_EQ(wrap_lines(helv, "aaaa bbbb", 10, 30), (std::vector<std::string>{"aaaa", "bbbb"}));
  // A long word at the start of a paragraph is broken; after a word it moves whole.
  EXPECT_EQ(wrap_lines(helv, "aaaaaaaa", 10, 30), (std::vector<std::string>{"aaaaa", "aaa"}));
  // The second line is wider than the 30 points asked for: in the case above five such letters fit
  // and a sixth does not, yet here eight stay together. Callers cannot take the width as a hard
  // limit.
  EXPECT_EQ(wrap_lines(helv, "a aaaaaaaa", 10, 30), (std::vector<std::string>{"a", "aaaaaaaa"}));
  // No blanks are needed between these characters. Each line takes at least one, so wrapping ends
  // even at a very small width.
  EXPECT_EQ(wrap_lines(helv, "日本語の文", 10, 8), (std::vector<std::string>{"日", "本", "語", "の", "文"}));
}

TEST(AppearanceBuilder, FinishedStreamsAreMarkedAndKeepAUsableBox) {
  auto document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"}});
  AppearanceBuilder builder;
  // The tiny negative height must come out as plain 0: content streams have no exponent notation,
  // and "-0" would be noise.
  rect_op(builder, 0.5f, 1, 2.25f, -0.0001f);
  push_line(builder, "f");
  // The builder is moved from and must not be used afterwards. The last two arguments are the
  // box's width and height, here zero and negative on purpose.
  QPDFObjectHandle stream = finish_appearance(std::move(builder), document.qpdf(), {0, 1, -1, 0, 20, 0}, 0, -3);
  QPDFObjectHandle dict = stream.getDict();
  // Both sides are raised to 0.01. Viewers scale the box to the annotation's rectangle, which is
  // impossible for a side of zero.
  EXPECT_EQ(dict.getKey("/BBox").unparse(), "[ 0 0 0.01 0.01 ]");
  EXPECT_EQ(dict.getKey("/Matrix").unparse(), "[ 0 1 -1 0 20 0 ]");
  EXPECT_EQ(dict.getKey("/Resources").unparse(), "<< >>");
  EXPECT_TRUE(is_generated_appearance(stream));
  EXPECT_EQ(stream_text(stream), "0.5 1 2.25 0 re\nf\n");
}

TEST(AppearanceBuilder, WidgetColoursFromGrayRgbAndCmyk) {
  // Components pass through 8 bits: 0.5 * 255 = 127.5 rounds to 128, so the result is 128 / 255
  // and not 0.5. Four components are CMYK, so full cyan becomes no red with full green and blue.
  // An empty array means no colour, and a border colour does not stand in for a missing
  // background.
  const std::vector<std::pair<std::string, std::optional<RgbColor>>> cases = {
      {"/BG [0.5]", RgbColor{128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
      {"/BG []", std::nullopt},
      {"/BG [1 0 0 0]", RgbColor{0, 1, 1}},
      {"/BC [1 0 0]", std::nullopt},
  };
  for (const auto& [mk, color] : cases) {
    auto document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                  {3, 0, "<< /MK << " + mk + " >> >>"}});
    EXPECT_EQ(mk_color(object(document, 3), "/BG"), color) << mk;
  }
}

TEST(FieldAppearances, TextFieldStreamClipsInsideItsBorderAndKeepsAnUnreadableWidget) {
  // Field 4 is its own widget and already has a marked appearance, object 6. Field 5 has two
  // separate widgets, of which 8 is on no page and has a rectangle of three numbers.
  auto document = page_document(
      "[4 0 R 5 0 R]", "/Annots [4 0 R 5 0 R 7 0 R]",
      {{4, 0, "<< /Subtype /Widget /FT /Tx /T (t) /V (Hello) /DA (/Helv 0 Tf 0 g) /Rect [0 0 100 20] "
              "/MK << /BC [0 0 1] >> /AP << /N 6 0 R >> >>"},
       {5, 0, "<< /FT /Tx /T (u) /V (x) /Kids [7 0 R 8 0 R] >>"},
       {6, 0, "<< /QVAP true /BBox [0 0 100 20] >>", "old"},
       {7, 0, "<< /Subtype /Widget /Parent 5 0 R /Rect [0 100 50 120] >>"},
       {8, 0, "<< /Subtype /Widget /Parent 5 0 R /Rect [0 0 1] /AP << /N 9 0 R >> >>"},
       {9, 0, "<< /BBox [0 0 1 1] >>", "kept"}});
  ASSERT_TRUE(rebuild_field_appearances(document, {4, 0}));
  QPDFObjectHandle stream = object(document, 4).getKey("/AP").getKey("/N");
  ASSERT_TRUE(stream.isStream());
  // The new appearance is a new object; the old stream is not written over, even though it carries
  // the mark of a generated one.
  EXPECT_NE(stream.getObjGen().getObj(), 6);
  const std::string text = stream_text(stream);
  // A stroke is centred on its path, so the border of width 1 is drawn half a point inside the
  // box, 100 - 1 by 20 - 1. The clip starts 1.5 points in from each side, giving 100 - 3 = 97 by
  // 20 - 3 = 17.
  EXPECT_TRUE(text.starts_with("/Tx BMC\n0 0 1 RG\n1 w\n0.5 0.5 99 19 re\nS\nq\n1.5 1.5 97 17 re\nW n\n")) << text;
  // The clip has to be undone before the marked content closes, so that both pairs of operators
  // nest.
  EXPECT_TRUE(text.ends_with("Q\nEMC\n")) << text;

  // A field whose only placed widget has no readable rectangle is not
  // listed: its widget keeps the appearance it had.
  object(document, 7).replaceKey("/Rect", QPDFObjectHandle::parse("[0 0 1]"));
  // Parsing needs the document here because the text holds an indirect reference; the plain
  // rectangle above does not.
  object(document, 7).replaceKey("/AP", QPDFObjectHandle::parse(&document.qpdf(), "<< /N 9 0 R >>"));
  object(document, 3).replaceKey("/Annots", QPDFObjectHandle::parse(&document.qpdf(), "[4 0 R 7 0 R]"));
  auto rebuilt = rebuild_field_appearances(document, {5, 0});
  ASSERT_FALSE(rebuilt);
  EXPECT_EQ(rebuilt.error().code, "FIELD_NOT_FOUND");
  // The failed rebuild must leave the earlier appearance in place.
  EXPECT_EQ(object(document, 7).getKey("/AP").getKey("/N").getObjGen().getObj(), 9);
}

TEST(FieldAppearances, RotatedWidgetsTurnTheirBox) {
  struct Case {
    std::string r;
    std::string matrix, bbox;
  };
  // The widget is 20 wide and 100 high. A quarter turn swaps the sides of the box, and the matrix
  // turns it back onto the rectangle: with 90, (x, y) goes to (20 - y, x), so the corner (100, 20)
  // lands on (0, 100). An angle of -90 works like 270. An angle that is no multiple of 90 counts
  // as no rotation.
  const std::vector<Case> cases = {{"90", "[ 0 1 -1 0 20 0 ]", "[ 0 0 100 20 ]"},
                                   {"-90", "[ 0 -1 1 0 0 100 ]", "[ 0 0 100 20 ]"},
                                   {"45", "[ 1 0 0 1 0 0 ]", "[ 0 0 20 100 ]"}};
  for (const auto& c : cases) {
    auto document = page_document("[4 0 R]", "/Annots [4 0 R]",
                                  {{4, 0, "<< /Subtype /Widget /FT /Tx /T (t) /V (Hi) /Rect [0 0 20 100] /MK << /R " +
                                              c.r + " >> >>"}});
    ASSERT_TRUE(rebuild_field_appearances(document, {4, 0}));
    QPDFObjectHandle dict = object(document, 4).getKey("/AP").getKey("/N").getDict();
    EXPECT_EQ(dict.getKey("/Matrix").unparse(), c.matrix) << c.r;
    EXPECT_EQ(dict.getKey("/BBox").unparse(), c.bbox) << c.r;
  }
}

TEST(Flattening, PlacesAppearancesWithoutDisplacingAnEarlierFlattening) {
  // The check box picks its drawing through /AS, so object 7 is used and 8 is not. Flag 2 hides
  // the second widget. /QVFlat0 is already taken, as after an earlier flattening.
  auto document = page_document(
      "[4 0 R]", "/Annots [4 0 R 5 0 R 6 0 R 9 0 R] /Contents 10 0 R /Resources << /XObject << /QVFlat0 11 0 R >> >>",
      {{4, 0, "<< /Subtype /Widget /FT /Btn /T (c) /Rect [10 10 60 110] /AS /Yes "
              "/AP << /N << /Yes 7 0 R /Off 8 0 R >> >> >>"},
       {5, 0, "<< /Subtype /Widget /Rect [0 0 10 10] /F 2 /AP << /N 7 0 R >> >>"},
       {6, 0, "<< /Subtype /Link /Rect [0 0 10 10] >>"},
       {9, 0, "<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 8 0 R >> /CA 0.5 >>"},
       {7, 0, "<< /BBox [0 0 100 50] /Matrix [0 1 -1 0 0 0] >>", "0 g 0 0 100 50 re f"},
       {8, 0, "<< /BBox [0 0 10 10] >>", ""},
       {10, 0, "<< >>", "BT ET"},
       {11, 0, "<< /Subtype /Form /BBox [0 0 1 1] >>", "earlier"}});
  // With false, form widgets alone are flattened; other annotations keep their place.
  ASSERT_TRUE(flatten_annotations(document, false));
  QPDFObjectHandle page = object(document, 3);
  // The link and the square stay; the hidden widget goes undrawn.
  EXPECT_EQ(page.getKey("/Annots").unparse(), "[ 6 0 R 9 0 R ]");
  EXPECT_FALSE(document.qpdf().getRoot().hasKey("/AcroForm"));
  QPDFObjectHandle x_objects = page.getKey("/Resources").getKey("/XObject");
  EXPECT_EQ(x_objects.getKey("/QVFlat0").getObjGen().getObj(), 11);
  // The next free name is taken, since reusing /QVFlat0 would change what the earlier drawing
  // shows.
  EXPECT_EQ(x_objects.getKey("/QVFlat1").getObjGen().getObj(), 7);
  QPDFObjectHandle contents = page.getKey("/Contents");
  ASSERT_EQ(contents.getArrayNItems(), 3);
  // The old content is enclosed between q and the Q that opens the last stream, so a graphics
  // state it leaves behind cannot shift or recolour what is drawn after it.
  EXPECT_EQ(stream_text(contents.getArrayItem(0)), "q\n");
  EXPECT_EQ(contents.getArrayItem(1).getObjGen().getObj(), 10);
  // The turned box 50 wide and 100 high lands on the rectangle unscaled.
  EXPECT_EQ(stream_text(contents.getArrayItem(2)), "\nQ\nq 1 0 0 1 60 10 cm /QVFlat1 Do Q\n");

  // Everything but the link, the square through a graphics state for its opacity.
  ASSERT_TRUE(flatten_annotations(document, true));
  EXPECT_EQ(page.getKey("/Annots").unparse(), "[ 6 0 R ]");
  EXPECT_TRUE(page.getKey("/Resources").getKey("/XObject").hasKey("/QVFlat1"));
  EXPECT_EQ(page.getKey("/Resources").getKey("/XObject").getKey("/QVFlat2").getObjGen().getObj(), 8);
  // The second pass wraps the content again, so the array has grown from three streams to five and
  // the new drawing is at index 4. The opacity is set inside the q and Q pair and ends with it.
  EXPECT_EQ(stream_text(page.getKey("/Contents").getArrayItem(4)),
            "\nQ\nq /QVFlatGS0 gs 1 0 0 1 0 0 cm /QVFlat2 Do Q\n");

  // The link is still there but does not count, so the call reports an error and not an edit
  // without effect.
  auto nothing = flatten_annotations(document, true);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().code, "NOTHING_TO_FLATTEN");
}
