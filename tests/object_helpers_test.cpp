// The object, text-string, number, id and colour helpers every editing
// subsystem reads and writes through.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/objects/color.h"
#include "pdf/objects/matrix.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/object_writers.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/objects/text_string.h"
#include "support/object_documents.h"

namespace {

// Builds a string from byte values, zero bytes included; a plain string literal would be cut off
// at the first zero when turned into a std::string.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

}  // namespace

TEST(TextStrings, DecodingEveryEncoding) {
  // The leading bytes choose the encoding: FE FF is UTF-16BE, EF BB BF is UTF-8, and anything else
  // is read byte by byte as Latin-1, even FF FE. Broken input gives U+FFFD instead of an error.
  // The pair D83D DE00 is 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600. A high surrogate without its
  // partner must not swallow the next unit, so the A after it survives.
  struct Case {
    std::string name, input, text;
  } cases[] = {
      {"empty", "", ""},
      {"Latin-1 byte", bytes({0xE9}), "é"},
      {"UTF-8 with its mark", bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), "é"},
      {"invalid UTF-8 after the mark", bytes({0xEF, 0xBB, 0xBF, 0x41, 0xC3}), "A\uFFFD"},
      {"UTF-16BE", bytes({0xFE, 0xFF, 0x00, 0x47, 0x00, 0xFC}), "Gü"},
      {"odd last byte is a high byte", bytes({0xFE, 0xFF, 0x00, 0x41, 0x20}), "A\u2000"},
      {"surrogate pair", bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), "\U0001F600"},
      {"lone high surrogate, next unit read again", bytes({0xFE, 0xFF, 0xD8, 0x00, 0x00, 0x41}), "\uFFFDA"},
      {"lone low surrogate", bytes({0xFE, 0xFF, 0xDC, 0x00}), "\uFFFD"},
      {"little-endian mark is Latin-1", bytes({0xFF, 0xFE, 0x41, 0x00}), std::string("ÿþA") + '\0'},
      {"a lone FE", bytes({0xFE}), "þ"},
      {"plain ASCII", "Hello (world)", "Hello (world)"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_text_string(c.input), c.text) << c.name;
}

TEST(TextStrings, EncodingAsciiLiterallyAndEverythingElseAsUtf16) {
  EXPECT_EQ(encode_text_string("Total (net)"), "Total (net)");
  // One character outside ASCII switches the whole string to UTF-16BE behind the FE FF mark, so
  // the plain letters take two bytes as well.
  EXPECT_EQ(encode_text_string("Grüße"), bytes({0xFE, 0xFF, 0x00, 0x47, 0x00, 0x72, 0x00, 0xFC, 0x00, 0xDF, 0x00, 0x65}));
  EXPECT_EQ(encode_text_string("\U0001F600"), bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(encode_text_string(""), "");

  QPDFObjectHandle literal = pdf_text_string("Total (net)");
  // The unparsed form shows the PDF syntax: parentheses are escaped only there and are not part of
  // the stored value. The UTF-16 string below comes out in hex.
  EXPECT_EQ(literal.unparse(), "(Total \\(net\\))");
  QPDFObjectHandle unicode = pdf_text_string("Grüße");
  EXPECT_EQ(unicode.unparse(), "<feff0047007200fc00df0065>");
  // Both directions meet.
  for (const std::string text : {"Grüße", "中文字符串", "plain", "\U0001F600 smile"}) {
    EXPECT_EQ(decode_text_string(pdf_text_string(text).getStringValue()), text);
  }
}

TEST(ObjectIds, ParsingIdTexts) {
  // The object number is required: it may carry a plus sign, must fit 32 bits and must end at
  // white space or the end of the text, so "12a 0" is refused. The generation is forgiving:
  // missing, unreadable or above 65535 it becomes 0, and text after it is ignored.
  struct Case {
    std::string text;
    std::optional<ObjectId> id;
  } cases[] = {
      {"12 0", ObjectId{12, 0}},
      {"12", ObjectId{12, 0}},
      {"12 x", ObjectId{12, 0}},
      {"12 70000", ObjectId{12, 0}},
      {"  12\t3 extra", ObjectId{12, 3}},
      {"+7 +2", ObjectId{7, 2}},
      {"4294967295 65535", ObjectId{4294967295u, 65535}},
      {"-1 0", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"4294967296 0", std::nullopt},
      {"+ 0", std::nullopt},
      {"12a 0", std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parse_object_id(c.text);
    if (c.id) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.id) << c.text;
    } else {
      ASSERT_FALSE(parsed) << c.text;
      // Each refused text gives the same error, with the code repeated as its message.
      EXPECT_EQ(parsed.error(), (CommandError{"ANNOTATION_NOT_FOUND", "ANNOTATION_NOT_FOUND"}));
    }
  }
  EXPECT_EQ(object_id_text({12, 0}), "12 0");
}

TEST(ObjectIds, ReferencesAndLookups) {
  ObjectDocument document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R /Note 3 0 R >>"},
                                          {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                          {3, 0, "(hello)"}});
  QPDF& qpdf = document.qpdf();
  EXPECT_EQ(reference_id(qpdf.getRoot().getKey("/Note")), (ObjectId{3, 0}));
  // Only an indirect reference has an id; a direct integer 3 is not taken for object 3.
  EXPECT_FALSE(reference_id(QPDFObjectHandle::newInteger(3)));
  ASSERT_TRUE(object_by_id(qpdf, {3, 0}));
  EXPECT_EQ(object_by_id(qpdf, {3, 0})->getStringValue(), "hello");
  // An unused number gives nothing rather than a null object.
  EXPECT_FALSE(object_by_id(qpdf, {99, 0}));
  // This number fits ObjectId but not the signed int that qpdf uses for object numbers, so it has
  // to be refused rather than wrapped to a negative one.
  EXPECT_FALSE(object_by_id(qpdf, {4294967295u, 0}));
}

TEST(PdfNumbers, FixedDecimalsWithoutTrailingZeros) {
  // Three decimals by default, rounded from the exact float. 0.0625 is an exact tie and goes to
  // the even digit, 0.062; 0.1235f lies just below its decimal value and gives 0.123, while
  // 0.0005f lies just above and gives 0.001. A value that rounds to zero loses its minus sign, and
  // NaN and infinity, which PDF cannot write, become 0.
  struct Case {
    float value;
    std::string text;
  } cases[] = {
      {1.5f, "1.5"},     {2.0f, "2"},       {-0.0004f, "0"},  {0.0625f, "0.062"}, {0.1235f, "0.123"},
      {612.0f, "612"},   {-0.0f, "0"},      {10.0f, "10"},    {0.5f, "0.5"},      {-12.25f, "-12.25"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},         {std::numeric_limits<float>::infinity(), "0"},
      {0.0005f, "0.001"}, {-1.0f, "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_pdf_number(c.value), c.text) << c.value;
  EXPECT_EQ(format_pdf_number(0.06255f, 4), "0.0626");
  EXPECT_EQ(format_pdf_number(-0.00004f, 4), "0");
}

TEST(Colors, ComponentsToHexAndBack) {
  // The number of components picks the colour space: one is grey, three RGB, four CMYK, and the
  // other counts tried give nothing. Values are clamped to 0..1 and NaN counts as 0. Scaling
  // rounds: 0.5 x 255 = 127.5 gives 128, which is 80 in hex.
  struct Case {
    std::vector<float> components;
    std::optional<std::string> hex;
  } cases[] = {
      {{0.5f}, "#808080"},
      {{1, 0, 0}, "#ff0000"},
      {{0, 0, 0, 1}, "#000000"},
      {{0, 1, 1, 0}, "#ff0000"},
      {{2, -1, 0.5f}, "#ff0080"},
      {{std::numeric_limits<float>::quiet_NaN(), 1, 0}, "#00ff00"},
      {{}, std::nullopt},
      {{0.1f, 0.2f}, std::nullopt},
      {{0, 0, 0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(color_array_to_hex(c.components), c.hex) << ::testing::PrintToString(c.components);

  const RgbColor orange{1, 128.0f / 255.0f, 0};
  // Outer white space goes first, then the leading # signs, even two of them. Exactly six hex
  // digits must remain, so the space left inside "# ff8000" makes it fail.
  EXPECT_EQ(parse_hex_color("  #FF8000 \n"), orange);
  EXPECT_EQ(parse_hex_color("ff8000"), orange);
  EXPECT_EQ(parse_hex_color("##ff8000"), orange);
  EXPECT_EQ(parse_hex_color("#ff800"), std::nullopt);
  EXPECT_EQ(parse_hex_color("#ff800g"), std::nullopt);
  EXPECT_EQ(parse_hex_color("#ff8000ff"), std::nullopt);
  EXPECT_EQ(parse_hex_color("# ff8000"), std::nullopt);
}

TEST(Matrices, ConcatenationAppliesTheFirstMatrixFirst) {
  const AffineMatrix scale{2, 0, 0, 3, 0, 0};
  const AffineMatrix move{1, 0, 0, 1, 10, 20};
  // Scaling first leaves the move at (10, 20); moving first scales it to (10 x 2, 20 x 3) = (20,
  // 60). The point (1, 1) ends at (12, 23) one way and at (22, 63) the other, so swapping the
  // arguments changes the result.
  EXPECT_EQ(matrix_concat(scale, move), (AffineMatrix{2, 0, 0, 3, 10, 20}));
  EXPECT_EQ(matrix_concat(move, scale), (AffineMatrix{2, 0, 0, 3, 20, 60}));
  const AffineMatrix quarter_turn{0, 1, -1, 0, 0, 0};
  EXPECT_EQ(matrix_concat(quarter_turn, quarter_turn), (AffineMatrix{-1, 0, 0, -1, 0, 0}));
  // A default matrix is the identity.
  EXPECT_EQ(matrix_concat(AffineMatrix{}, move), move);
}

TEST(ObjectReaders, MissingAndMistypedValuesGiveNothing) {
  ObjectDocument document = load_objects(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Box [612 792 0 0] /Short [1 2 3] >>"},
       {3, 0,
        "<< /Type /Page /Parent 2 0 R /Rect 4 0 R /Width 5 0 R /Name /Caf#c3#a9 /Bad /A#ff /Title (T) "
        "/Annots 6 0 R /Mixed [1 /x 2.5 (s) 3] /Huge [1000000000000000000000000000000000000000.5 "
        "-1000000000000000000000000000000000000000.0 9223372036854775807] >>"},
       {4, 0, "[1 2.5 3 4]"},
       {5, 0, "7"},
       {6, 0, "[7 0 R 8 0 R]"},
       {7, 0, "<< /Type /Annot >>"},
       {8, 0, "<< /Type /Annot >>"}});
  QPDFObjectHandle page = document.qpdf().getObject(3, 0);

  // The value is a reference to object 4, so the reader has to follow it.
  EXPECT_EQ(dict_get_numbers(page, "/Rect"), (std::vector<float>{1, 2.5f, 3, 4}));
  // Entries that are not numbers are skipped and the rest close up, so positions in the result
  // need not match those in the array.
  EXPECT_EQ(dict_get_numbers(page, "/Mixed"), (std::vector<float>{1, 2.5f, 3}));
  EXPECT_EQ(dict_get_numbers(page, "/Missing"), std::vector<float>{});
  // Beyond the range of a float: clamped, never cast into an infinity.
  constexpr float kMax = std::numeric_limits<float>::max();
  EXPECT_EQ(dict_get_numbers(page, "/Huge"), (std::vector<float>{kMax, -kMax, 9.223372e18f}));
  EXPECT_EQ(dict_get_number(page, "/Width"), 7.0f);
  EXPECT_EQ(dict_get_number(page, "/Title"), std::nullopt);
  EXPECT_EQ(dict_get_name(page, "/Name"), "Café");
  // The byte FF is not valid UTF-8, so the decoded name holds U+FFFD. name_string below keeps the
  // raw byte, which is the form to use where the exact name matters.
  EXPECT_EQ(dict_get_name(page, "/Bad"), "A\uFFFD");
  EXPECT_EQ(dict_get_name(page, "/Title"), std::nullopt);
  EXPECT_EQ(name_string(page.getKey("/Bad")), bytes({'A', 0xFF}));
  // object_text takes both strings and names; another type, such as the number below, gives empty
  // text.
  EXPECT_EQ(object_text(page.getKey("/Title")), "T");
  EXPECT_EQ(object_text(page.getKey("/Name")), "Café");
  EXPECT_EQ(object_text(page.getKey("/Width")), "");
  EXPECT_TRUE(dict_get_dict(page, "/Parent"));
  EXPECT_FALSE(dict_get_dict(page, "/Rect"));
  EXPECT_FALSE(dict_get_resolved(QPDFObjectHandle::newInteger(1), "/Rect"));

  // The box sits on the parent, and its corners are stored in reverse; the reader puts the smaller
  // coordinates first. An array with fewer than four numbers, like the one below, gives no box.
  EXPECT_EQ(inherited_box(page, "/Box"), (PdfBox{0, 0, 612, 792}));
  EXPECT_EQ(inherited_box(page, "/Short"), std::nullopt);
  EXPECT_EQ(inherited_value(page, "/Missing"), std::nullopt);
  // The list of annotations is itself an indirect object here, and the returned items still carry
  // their own object ids.
  EXPECT_EQ(page_annots(page).size(), 2u);
  EXPECT_EQ(page_annots(page)[1].getObjGen(), QPDFObjGen(8, 0));
  EXPECT_TRUE(page_annots(document.qpdf().getObject(2, 0)).empty());
}

TEST(ObjectReaders, InheritedValuesLookAtMost63AncestorsUp) {
  std::vector<AssembledObject> objects = {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, 0, "<< /Type /Pages /Kids [] /Count 0 /Key 1 >>"}};
  // Builds a chain in which object n has object n - 1 as its parent, down to number 66. Object n
  // is therefore n - 2 steps below object 2, the only one with the key. A fixed limit also ends
  // the walk when a damaged file's parents form a loop.
  for (int i = 0; i < 64; ++i) {
    objects.push_back({3 + i, 0, "<< /Parent " + std::to_string(2 + i) + " 0 R >>"});
  }
  ObjectDocument document = load_objects(objects);
  EXPECT_TRUE(inherited_value(document.qpdf().getObject(65, 0), "/Key"));   // 63 ancestors up
  EXPECT_FALSE(inherited_value(document.qpdf().getObject(66, 0), "/Key"));  // 64 up
}

TEST(ObjectWriters, AnnotationListsAndOpacity) {
  ObjectDocument document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {3, 0, "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>"},
                                          {4, 0, "<< /Type /Annot >>"}});
  QPDFObjectHandle page = document.qpdf().getObject(3, 0);
  QPDFObjectHandle annot = document.qpdf().getObject(4, 0);
  ASSERT_TRUE(set_page_annots(page, {annot, annot}));
  // The list is written as given, duplicates included, with references to the annotations rather
  // than copies of them.
  EXPECT_EQ(page.getKey("/Annots").unparse(), "[ 4 0 R 4 0 R ]");
  ASSERT_TRUE(set_page_annots(page, {}));
  // An empty list removes the key instead of leaving an empty array.
  EXPECT_FALSE(page.hasKey("/Annots"));
  // The target must be a dictionary; an array is refused with an error instead of being changed.
  auto refused = set_page_annots(QPDFObjectHandle::newArray(), {annot});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PDF_EDIT_FAILED");

  // Opacity is always written as a real, a whole value too.
  struct Case {
    float value;
    const char* written;
  } cases[] = {{0.25f, "0.25"}, {1.0f, "1.0"}, {0.0f, "0.0"}, {0.33333f, "0.333"}};
  for (const Case& c : cases) {
    // Each round overwrites the entry of the one before. format_pdf_number would give "1" for 1.0,
    // which PDF reads as an integer, so this writer keeps a decimal.
    set_real_entry(annot, "/CA", c.value);
    EXPECT_TRUE(annot.getKey("/CA").isReal()) << c.value;
    EXPECT_EQ(annot.getKey("/CA").unparse(), c.written);
  }
}

TEST(NewDocuments, StartEmptyAtVersion17) {
  ObjectDocument document = new_pdf_document();
  EXPECT_EQ(document.qpdf().getPDFVersion(), "1.7");
  EXPECT_TRUE(document.qpdf().getAllPages().empty());
  // Saving takes over the document, so it must not be used after this line. A document without
  // pages can still be saved.
  auto saved = save_after_edit(std::move(document));
  ASSERT_TRUE(saved);
  EXPECT_EQ(bytes_text(*saved).substr(0, 8), "%PDF-1.7");
}
