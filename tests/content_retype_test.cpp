// Retyping and restyling a text object changes only what was asked: every
// character the new text keeps stays where it stood, with its code and the
// line's spacing (TJ adjustments, character and word spacing); the object
// keeps its own font for every character the font can show, and only the
// characters it lacks (or gives no width) take a system font, one of the
// same family, weight and slant, fitted to a narrower font; a line-end
// hyphen is listed as drawn and taken back; vertical text is never turned.
// Word boxes are read by pdftotext -bbox from the saved file.

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"
#include "pdf/document/documents.h"
#include "pdf/fonts/font_look.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/rewrite/object_document.h"
#include "support/fixtures.h"
#include "support/font_files.h"
#include "support/retype_pages.h"
#include "support/test_engine.h"

namespace {

const std::string kLiberationSerifBold = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";
const std::string kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const std::string kNotoSerif = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
const std::string kDroidSansFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

}  // namespace

TEST(ContentRetype, SwappedLettersMoveNoOtherWordOfTheLine) {
  struct Case {
    std::string name;
    std::string pdf;
    std::string listed;
    std::string retyped;
    std::vector<std::string> kept;  // words that must not move
  };
  const std::vector<Case> cases = {
      {"a centred title with kerning, character and word spacing",
       simple_font_pdf("/F1 5 0 R",
                       "BT /F1 17 Tf 0.4 Tc 1.5 Tw 90 700 Td [(T)72(race-based)-250(Just-in-Time)-250(Type)19( )-30"
                       "(Specialization)] TJ ET",
                       {kHelvetica}),
       "Trace-based Just-in-Time Type Specialization", "Tarce-based Just-in-Time Type Specialization",
       {"Just-in-Time", "Type", "Specialization"}},
      {"a justified line of space codes and adjustments",
       simple_font_pdf("/F1 5 0 R",
                       "BT /F1 10 Tf 56.8 685.8 Td [(records)-346( )-359(interpreter)6(s)-359( )-359(and)-349( )"
                       "-359(native)-356( )-359(code)] TJ ET",
                       {kHelvetica}),
       "records interpreters and native code", "records interpretres and native code",
       {"records", "and", "native", "code"}},
      {"a link line whose words stand apart by gaps, in word spacing",
       embedded_font_pdf({{kLiberationSans, "Lniktopage3."}},
                         "BT /F1 11 Tf 3.3 Tw 72 600 Td [{1:Link}-300{1:to}-300{1:page}-300{1:3.}] TJ ET"),
       "Link to page 3.", "Lnik to page 3.", {"to", "page", "3."}},
      {"an office subset whose blanks are codes and gaps",
       embedded_font_pdf({{kLiberationSans, "ocursmehwi "}},
                         "BT /F1 12 Tf 72 500 Td [{1:occurs}-300{1: somewhere}] TJ ET "
                         "BT /F1 12 Tf 72 480 Td [{1:where}-250{1:is}] TJ ET"),
       "occurs somewhere", "occusr somewhere", {"somewhere", "where", "is"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edited = edit_listed(c.pdf, c.listed, retyped(c.retyped));
    ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
    EXPECT_EQ(edited->answer["method"], "inPlace");
    const auto before = word_boxes(edited->before.bytes);
    const auto after = word_boxes(edited->after.bytes);
    expect_words_kept(before, after, c.kept);
    auto changed = listed_object(edited->after.objects, c.retyped);
    EXPECT_TRUE(changed) << edited->after.objects.dump();
  }
}

TEST(ContentRetype, OnlyCharactersTheFontLacksTakeAFontOfItsFamily) {
  struct Case {
    std::string name;
    std::string pdf;
    std::string listed;
    std::string retyped;
    std::vector<std::string> kept;
    std::string stand_in;  // in the name of the font the new characters take
  };
  const std::vector<Case> cases = {
      {"a bold serif subset lacking a capital",
       embedded_font_pdf({{kLiberationSerifBold, "Budget aproved"}},
                         "BT /F1 14 Tf 72 700 Td [{1:Budget}-250{1:approved}] TJ ET"),
       "Budget approved", "Budget Approved", {"Budget"}, "LiberationSerif-Bold"},
      {"a bold standard font and an accented letter",
       simple_font_pdf("/F1 5 0 R", "BT /F1 14 Tf 72 700 Td (Budget approved) Tj ET",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>"}),
       "Budget approved", "Budget approv\u00e9d", {"Budget"}, "LiberationSerif-Bold"},
      {"an installed family",
       embedded_font_pdf({{kNotoSerif, "A Notlien"}}, "BT /F1 14 Tf 72 700 Td {1:A Noto line} Tj ET"),
       "A Noto line", "A Noto lines", {"A", "Noto"}, "NotoSerif"},
      {"words of another script",
       embedded_font_pdf({{kLiberationSans, "Thank youfrtel"}},
                         "BT /F1 12 Tf 72 700 Td {1:Thank you for the letter} Tj ET"),
       "Thank you for the letter", "Thank you for the \u624b\u7d19", {"Thank", "you", "for", "the"},
       "NanumGothic"},
      // Subsets flagged symbolic (as every font embed_type0_font writes),
      // named as pdfTeX names its fonts: the name tells the look.
      {"a bold serif named as URW names it",
       embedded_font_pdf({{kLiberationSerifBold, "Budget aproved", "NimbusRomNo9L-Medi"}},
                         "BT /F1 14 Tf 72 700 Td [{1:Budget}-250{1:approved}] TJ ET"),
       "Budget approved", "Budget Approved", {"Budget"}, "LiberationSerif-Bold"},
      {"a typewriter font named as TeX names it",
       embedded_font_pdf({{kLiberationMono, "int main()", "CMTT10"}}, "BT /F1 10 Tf 72 700 Td {1:int main()} Tj ET"),
       "int main()", "int Main()", {"int"}, "LiberationMono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edited = edit_listed(c.pdf, c.listed, retyped(c.retyped));
    ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
    EXPECT_EQ(edited->answer["method"], "replaced");
    expect_words_kept(word_boxes(edited->before.bytes), word_boxes(edited->after.bytes), c.kept);
    EXPECT_EQ(fonts_named(fonts_of(edited->after.bytes), c.stand_in), fonts_named(fonts_of(c.pdf), c.stand_in) + 1);
    // The characters the font has stay in it: the first object that now
    // stands where the old one stood still begins the line, in its font.
    auto own = listed_object(edited->before.objects, c.listed);
    ASSERT_TRUE(own);
    const Json* first = listed_at(edited->after.objects, (*own)["index"].get<uint32_t>());
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["fontName"], (*own)["fontName"]);
    EXPECT_TRUE((*first)["text"].get<std::string>().starts_with(c.kept.front())) << (*first)["text"];
    EXPECT_EQ(page_text(edited->after.bytes), c.retyped);
  }
}

TEST(ContentRetype, ALineInASubsetThisProgramEmbeddedStaysOneObject) {
  // Text this program wrote (a glyph-id subset of an installed font) retyped
  // with letters the subset lacks: a wider subset of the same font shows the
  // whole line, which stays one object and keeps its words in place.
  const std::string pdf = embedded_font_pdf({{kLiberationSans, "First lneh"}},
                                            "BT /F1 14 Tf 72 700 Td {1:First line here} Tj ET");
  auto edited = edit_listed(pdf, "First line here", retyped("First line edited"));
  ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
  ASSERT_EQ(edited->after.objects.size(), 1u) << edited->after.objects.dump();
  EXPECT_EQ(edited->after.objects[0]["text"], "First line edited");
  EXPECT_EQ(edited->after.objects[0]["fontName"], edited->before.objects[0]["fontName"]);
  expect_words_kept(word_boxes(edited->before.bytes), word_boxes(edited->after.bytes), {"First", "line"});
}

TEST(ContentRetype, AStandInForANarrowFontTakesTheLinesWidth) {
  // A subset whose glyphs advance a fifth less than their outlines, as a
  // condensed font that no installed family stands in for.
  const std::string pdf = embedded_font_pdf(
      {{.path = kLiberationSans, .characters = "Narow lineNxt", .base_name = "ArialNarrow", .width_scale = 0.8f}},
      "BT /F1 14 Tf 72 700 Td {1:Narrow line} Tj ET BT /F1 14 Tf 72 680 Td {1:Next} Tj ET");
  auto edited = edit_listed(pdf, "Narrow line", retyped("\u00d1\u00e1rr\u00f3w l\u00ed\u00f1\u00e9"));
  ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
  const auto before = word_boxes(edited->before.bytes);
  const auto after = word_boxes(edited->after.bytes);
  const WordBox* old_end = find_word(before, "line");
  const WordBox* new_end = find_word(after, "l\u00ed\u00f1\u00e9");
  ASSERT_TRUE(old_end && new_end);
  // The same number of letters takes the line's width, not a normal font's.
  EXPECT_LT(new_end->x1, old_end->x1 + 4);
  expect_words_kept(before, after, {"Next"});
}

TEST(ContentRetype, AWiderStandInKeepsTheGapBeforeTheNextTextOnItsLine) {
  // "core" retyped "Qore" in a Times subset without "Q" (a little narrower
  // than Liberation Serif): the stand-in's "Q" is wider than the "c" it
  // replaces. A word close behind on the same line keeps its gap, or a
  // quarter of the font size of it where it had more; one a column away
  // leaves the letter its own width. Also through a matrix and a
  // horizontal scaling.
  const SharedFont serif = load_font_file(kLiberationSerif, 0);
  ASSERT_TRUE(serif);
  const float narrower = 0.98f;
  const float line = narrower * font_text_width(*serif, "Take the core", 10);
  const float wider = narrower * (font_text_width(*serif, "Q", 10) - font_text_width(*serif, "c", 10));
  struct Case {
    float gap;      // before "low.", in points of the page
    float scale;    // of the matrix the line is drawn through
    float scaling;  // horizontal
  };
  for (const Case& c : {Case{2, 1, 1}, Case{5, 1.5f, 0.5f}, Case{30, 1, 1}}) {
    SCOPED_TRACE(c.gap);
    const float grown = c.scale * c.scaling * wider;
    const float kept = std::min(c.gap, std::max(0.25f * 10 * c.scale, c.gap - grown));
    auto number = [](float v) { return std::to_string(v); };
    const std::string start = "BT " + number(c.scaling * 100) + " Tz /F1 10 Tf ";
    const std::string pdf = embedded_font_pdf(
        {{.path = kLiberationSerif, .characters = "Take the corlw.", .base_name = "NimbusRomNo9L-Regu",
          .width_scale = narrower}},
        "q " + number(c.scale) + " 0 0 " + number(c.scale) + " 0 0 cm " + start + number(72 / c.scale) + " " +
            number(700 / c.scale) + " Td {1:Take the core} Tj ET " + start +
            number(72 / c.scale + c.scaling * line + c.gap / c.scale) + " " + number(700 / c.scale) +
            " Td {1:low.} Tj ET Q");
    auto edited = edit_listed(pdf, "Take the core", retyped("Take the Qore"));
    ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
    EXPECT_EQ(edited->answer["method"], "replaced");
    const auto before = word_boxes(edited->before.bytes);
    const auto after = word_boxes(edited->after.bytes);
    expect_words_kept(before, after, {"Take", "the", "low."});
    const WordBox* now = find_word(after, "Qore");
    const WordBox* next = find_word(after, "low.");
    ASSERT_TRUE(now && next);
    EXPECT_NEAR(next->x0 - now->x1, kept, 0.3f);
  }
}

TEST(ContentRetype, ARestyleKeepsTheNextShowOfItsBlockWhereItWas) {
  // The second show of each block starts where the first one ends.
  struct Case {
    std::string name;
    std::string pdf;
  };
  const std::vector<Case> cases = {
      {"two strings",
       simple_font_pdf("/F1 5 0 R", "BT /F1 12 Tf 72 700 Td (Hello there ) Tj (continued words) Tj ET",
                       {kHelvetica})},
      {"two arrays in a subset",
       embedded_font_pdf({{kLiberationSans, "Helo thercniuedws"}},
                         "BT /F1 12 Tf 72 700 Td [{1:Hello}-250{1:there }] TJ [{1:continued words}] TJ ET")},
  };
  const std::vector<TextChange> changes = {
      {.text = "Hello there", .size = std::nullopt, .color = "#c00000"},
      {.text = "Hello there", .size = 16, .color = "#c00000"},
  };
  for (const Case& c : cases) {
    for (const TextChange& change : changes) {
      SCOPED_TRACE(c.name + (change.size ? " in a new size" : ""));
      auto edited = edit_listed(c.pdf, "Hello there", change);
      ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
      EXPECT_EQ(edited->answer["method"], "inPlace");
      expect_words_kept(word_boxes(edited->before.bytes), word_boxes(edited->after.bytes), {"continued", "words"});
      auto restyled = listed_object(edited->after.objects, "Hello there");
      auto next = listed_object(edited->after.objects, "continued words");
      ASSERT_TRUE(restyled && next) << edited->after.objects.dump();
      EXPECT_EQ((*restyled)["color"], "#c00000");
      EXPECT_EQ((*next)["color"], (*listed_object(edited->before.objects, "continued words"))["color"]);
      const Rect was = listed_rect(*listed_object(edited->before.objects, "continued words"));
      const Rect is = listed_rect(*next);
      EXPECT_NEAR(is.x, was.x, 0.05f);
      EXPECT_NEAR(is.y, was.y, 0.05f);
      EXPECT_NEAR(is.w, was.w, 0.05f);
    }
  }
}

TEST(ContentRetype, ARestyleOfAnUnchangedTextKeepsItsOwnFont) {
  // Code 1 draws the "fi" ligature and reads as two letters.
  const std::string to_unicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Lig def "
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <01> <00660069> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string pdf = simple_font_pdf(
      "/F1 5 0 R", "BT /F1 12 Tf 72 700 Td (The \\001rst paragraph.) Tj ET",
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
       "/Differences [1 /fi] >> /ToUnicode 6 0 R >>",
       stream_object("", to_unicode)});
  auto edited = edit_listed(pdf, "The first paragraph.",
                            TextChange{.text = "The first paragraph.", .size = 18, .color = "#c00000"});
  ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
  EXPECT_EQ(edited->answer["method"], "inPlace");
  auto now = listed_object(edited->after.objects, "The first paragraph.");
  ASSERT_TRUE(now) << edited->after.objects.dump();
  EXPECT_EQ((*now)["fontName"], (*listed_object(edited->before.objects, "The first paragraph."))["fontName"]);
  EXPECT_NEAR((*now)["fontSize"].get<float>(), 18, 0.01);
  EXPECT_EQ((*now)["color"], "#c00000");
  EXPECT_EQ(fonts_of(edited->after.bytes).size(), fonts_of(pdf).size());
}

TEST(ContentRetype, ALetterWithoutAWidthTakesAnotherFont) {
  // A form's Arial Bold, not embedded, whose widths give Q, X and Z none.
  std::string widths;
  for (int code = 32; code <= 122; ++code) widths += (code == 'Q' || code == 'X' || code == 'Z') ? "0 " : "600 ";
  const std::string pdf = simple_font_pdf(
      "/F1 5 0 R", "BT /F1 12 Tf 72 700 Td (a Radio Check Box) Tj ET",
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 /LastChar 122 /Widths [" + widths +
       "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
       "<< /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox [-628 -210 2000 728] /ItalicAngle 0 "
       "/Ascent 905 /Descent -210 /CapHeight 716 /StemV 153 >>"});
  auto edited = edit_listed(pdf, "a Radio Check Box", retyped("ZQX a Radio Check Box"));
  ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
  EXPECT_EQ(edited->answer["method"], "replaced");
  EXPECT_EQ(page_text(edited->after.bytes), "ZQX a Radio Check Box");
  const WordBox* letters = find_word(word_boxes(edited->after.bytes), "ZQX");
  ASSERT_TRUE(letters);
  EXPECT_GT(letters->x1 - letters->x0, 18);  // three letters side by side, not on one spot
}

TEST(ContentRetype, ALineEndHyphenIsListedAsDrawnAndTakenBack) {
  const std::string pdf = simple_font_pdf(
      "/F1 5 0 R", "BT /F1 12 Tf 72 700 Td (Programming Lan-) Tj 0 -14 Td (guages are small) Tj ET", {kHelvetica});
  const DocumentId doc = open_test_document(pdf);
  auto objects = on_test_engine([doc](Engine& engine) { return list_content_objects(engine, doc, 0); });
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 2u);
  EXPECT_EQ((*objects)[0]["text"], "Programming Lan-");
  const TextChange same{.text = (*objects)[0]["text"].get<std::string>(), .size = std::nullopt, .color = "#0050c0"};
  auto done = on_test_engine([&](Engine& engine) { return edit_text(engine, doc, 0, 0, same); });
  ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
  EXPECT_EQ((*done)["method"], "inPlace");
  on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
}

TEST(ContentRetype, VerticalTextIsNeverTurned) {
  const std::string pdf = embedded_font_pdf({{kDroidSansFallback, "\u7e26\u66f8\u304d\u306e\u884c", "", true}},
                                            "BT /F1 20 Tf 300 700 Td {1:\u7e26\u66f8\u304d\u306e\u884c} Tj ET");
  const std::string listed = "\u7e26\u66f8\u304d\u306e\u884c";
  auto turned = edit_listed(pdf, listed, retyped("\u884c\u306e\u7e26\u66f8\u304d"));
  ASSERT_FALSE(turned);
  EXPECT_EQ(turned.error().code, "VERTICAL_TEXT_UNSUPPORTED");

  auto recoloured = edit_listed(pdf, listed, TextChange{.text = listed, .size = std::nullopt, .color = "#c00000"});
  ASSERT_TRUE(recoloured) << recoloured.error().code << ": " << recoloured.error().message;
  auto before = listed_object(recoloured->before.objects, listed);
  auto after = listed_object(recoloured->after.objects, listed);
  ASSERT_TRUE(before && after);
  EXPECT_EQ((*after)["rect"], (*before)["rect"]);
  EXPECT_EQ((*after)["color"], "#c00000");
}

TEST(ContentRetype, AFontsLookIsReadFromItsNameAndDescriptor) {
  struct Case {
    FontDescription font;
    FontLook look;
  };
  const Case cases[] = {
      {{"ABCDEF+LiberationSerif-Bold", 4, std::nullopt, 0}, {FontFamily::serif, true, false, "liberationserif"}},
      {{"Times-BoldItalic", 0, std::nullopt, std::nullopt}, {FontFamily::serif, true, true, "times"}},
      {{"Arial,Bold", 32, std::nullopt, 0}, {FontFamily::sans, true, false, "arial"}},
      {{"CAAAAA+NotoSerif-Regular", 4, 400, 0}, {FontFamily::serif, false, false, "notoserif"}},
      {{"NotoSans-Italic", 2, std::nullopt, std::nullopt}, {FontFamily::sans, false, true, "notosans"}},
      {{"Courier", 0, std::nullopt, std::nullopt}, {FontFamily::mono, false, false, "courier"}},
      {{"ABCDEF+Aptos", 32, 700, -12}, {FontFamily::sans, true, true, "aptos"}},
      {{"TimesNewRomanPS-BoldMT", 0, std::nullopt, std::nullopt}, {FontFamily::serif, true, false, "timesnewroman"}},
      {{"F1", 1, std::nullopt, std::nullopt}, {FontFamily::mono, false, false, "f1"}},
      // Symbolic fonts, whose flags say nothing of their look: the name does.
      {{"ABCDEF+NimbusRomNo9L-Medi", 4, std::nullopt, 0}, {FontFamily::serif, true, false, "nimbusromno9l"}},
      {{"NimbusRomNo9L-ReguItal", 4, std::nullopt, 0}, {FontFamily::serif, false, true, "nimbusromno9l"}},
      {{"NimbusSanL-Bold", 4 | 2, std::nullopt, 0}, {FontFamily::sans, true, false, "nimbussanl"}},
      {{"NimbusMonL-ReguObli", 4, std::nullopt, 0}, {FontFamily::mono, false, true, "nimbusmonl"}},
      {{"URWPalladioL-Roma", 4, std::nullopt, 0}, {FontFamily::serif, false, false, "urwpalladiol"}},
      {{"ABCDEF+CMR10", 4, std::nullopt, 0}, {FontFamily::serif, false, false, "cmr10"}},
      {{"CMBX12", 4, std::nullopt, 0}, {FontFamily::serif, true, false, "cmbx12"}},
      {{"CMTI10", 4, std::nullopt, -14.04f}, {FontFamily::serif, false, true, "cmti10"}},
      {{"CMSL10", 4, std::nullopt, 0}, {FontFamily::serif, false, true, "cmsl10"}},
      {{"CMTT9", 4 | 2, std::nullopt, 0}, {FontFamily::mono, false, false, "cmtt9"}},
      {{"CMSSBX10", 4, std::nullopt, 0}, {FontFamily::sans, true, false, "cmssbx10"}},
      {{"SFTT1000", 4, std::nullopt, 0}, {FontFamily::mono, false, false, "sftt1000"}},
      {{"LMRoman10-Bold", 4, std::nullopt, 0}, {FontFamily::serif, true, false, "lmroman10"}},
      {{"LMRomanSlant10-Regular", 4, std::nullopt, 0}, {FontFamily::serif, false, true, "lmromanslant10"}},
      {{"LMSans10-Regular", 4, std::nullopt, 0}, {FontFamily::sans, false, false, "lmsans10"}},
      {{"LMMono10-Regular", 4, std::nullopt, 0}, {FontFamily::mono, false, false, "lmmono10"}},
      // A medium weight is no bold.
      {{"Roboto-Medium", 32, std::nullopt, 0}, {FontFamily::sans, false, false, "roboto"}},
  };
  for (const Case& c : cases) {
    const FontLook look = font_look(c.font);
    EXPECT_EQ(look.family, c.look.family) << c.font.base_name;
    EXPECT_EQ(look.bold, c.look.bold) << c.font.base_name;
    EXPECT_EQ(look.italic, c.look.italic) << c.font.base_name;
    EXPECT_EQ(look.name, c.look.name) << c.font.base_name;
  }
}
