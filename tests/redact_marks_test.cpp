// Redaction marks and options as the interface sends them, their grouping
// by page and their mapping into page space; the font metrics the scrubber
// measures glyphs with.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdf/redact/metrics/pdf_font_metrics.h"
#include "pdf/redact/redaction_marks.h"
#include "pdf/rewrite/object_document.h"

namespace {

// Leaves text and source unset, since grouping depends only on the page and the rects.
Mark mark_on(uint32_t page, std::vector<Area> rects) { return Mark{page, std::move(rects), std::nullopt, std::nullopt}; }

TEST(RedactionMarks, ReadsObjectAndArrayForms) {
  // A mark or a rect may come as an object or as an array in field order. The unknown key "other"
  // is ignored, and an array may stop after the rects: the second mark then has neither text nor
  // source, just as the explicit null in the third leaves its text unset.
  auto marks = json_to<std::vector<Mark>>(Json::parse(
      R"([{"page": 1, "rects": [{"x": 1, "y": 2, "w": 3, "h": 4}], "text": "Secret", "source": "search", "other": 1},
          [2, [{"x": 1, "y": 1, "w": 5, "h": 5}]],
          [0, [[1, 2, 3, 4]], null, "area"]])"));
  ASSERT_TRUE(marks) << marks.error();
  ASSERT_EQ(marks->size(), 3u);
  EXPECT_EQ((*marks)[0], (Mark{1, {{1, 2, 3, 4}}, "Secret", "search"}));
  EXPECT_EQ((*marks)[1], (Mark{2, {{1, 1, 5, 5}}, std::nullopt, std::nullopt}));
  EXPECT_EQ((*marks)[2], (Mark{0, {{1, 2, 3, 4}}, std::nullopt, "area"}));
  // Writing gives the object form even for a mark read from an array, with unset fields written as
  // null rather than left out.
  EXPECT_EQ(write_mark_json((*marks)[1]).dump(),
            R"({"page":2,"rects":[{"x":1,"y":1,"w":5,"h":5}],"text":null,"source":null})");

  // Page and rects are both required, the page must be a whole number of zero or more, and an
  // array may not run past the four fields. Text may be missing or null but not a number.
  const char* refused[] = {
      R"({"rects": []})",          R"({"page": 1})",
      R"({"page": -1, "rects": []})", R"({"page": 1.5, "rects": []})",
      R"([1])",                    R"([1, [], null, null, null])",
      R"({"page": 1, "rects": [], "text": 5})", R"("mark")",
  };
  for (const char* text : refused) EXPECT_FALSE(json_to<Mark>(Json::parse(text))) << text;
  // An array that is too short is reported with the full length of the struct, not with the name
  // of the missing field.
  EXPECT_NE(json_to<Mark>(Json::parse("[1]")).error().find("struct Mark with 4 elements"), std::string::npos);
  EXPECT_TRUE(json_to<std::vector<Mark>>(Json::parse("[]")));
  EXPECT_FALSE(json_to<std::vector<Mark>>(Json::parse("{}")));
}

TEST(RedactionMarks, ReadsApplyOptionsWithDefaults) {
  auto empty = json_to<ApplyOptions>(Json::parse("{}"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, ApplyOptions{});
  // With no resolution given, the field stays unset and raster_resolution supplies 200.
  EXPECT_EQ(empty->fill, "#000000");
  EXPECT_EQ(raster_resolution(*empty), 200u);

  auto full = json_to<ApplyOptions>(Json::parse(
      R"({"fill": "#ff0000", "overlayText": "X", "rasterize": [2, 0], "touchedPaths": true, "rasterDpi": 50})"));
  ASSERT_TRUE(full);
  // The options keep the 50 as it was sent. Only raster_resolution brings it into the range 72 to
  // 600, so 50 becomes 72 and 1200 becomes 600.
  EXPECT_EQ(*full, (ApplyOptions{"#ff0000", "X", {2, 0}, true, 50}));
  EXPECT_EQ(raster_resolution(*full), 72u);
  full->raster_dpi = 1200;
  EXPECT_EQ(raster_resolution(*full), 600u);

  // The array follows the order fill, overlayText, rasterize, touchedPaths, rasterDpi, and fields
  // cut off at the end take their defaults. Null is accepted for overlayText, which is optional,
  // but refused for fill below, although fill may be left out.
  auto array = json_to<ApplyOptions>(Json::parse(R"(["#00ff00", null, [1]])"));
  ASSERT_TRUE(array);
  EXPECT_EQ(*array, (ApplyOptions{"#00ff00", std::nullopt, {1}, false, std::nullopt}));
  EXPECT_FALSE(json_to<ApplyOptions>(Json::parse(R"(["#000000", null, [], false, null, 1])")));
  EXPECT_FALSE(json_to<ApplyOptions>(Json::parse(R"({"touchedPaths": 1})")));
  EXPECT_FALSE(json_to<ApplyOptions>(Json::parse(R"({"rasterize": [-1]})")));
  EXPECT_FALSE(json_to<ApplyOptions>(Json::parse(R"({"fill": null})")));
}

TEST(RedactionMarks, GroupsUsableAreasByPage) {
  const float huge = std::numeric_limits<float>::max();  // 1e39 in JSON saturates to this
  // With six pages, page 5 is the last valid index. Areas without width or height and the one of
  // saturated height are dropped, and a page left with no area gets no entry, which removes pages
  // 2 and 3. The two marks on page 1 merge in input order, and a negative x is no reason to drop
  // an area.
  auto grouped = group_marks_by_page(
      {mark_on(5, {{1, 1, 1, 1}}), mark_on(1, {{0, 0, 0, 4}, {-3, 2, 2, 2}}), mark_on(3, {{0, 0, 2, huge}}),
       mark_on(1, {{7, 7, 1, 1}}), mark_on(2, {})},
      6);
  ASSERT_TRUE(grouped);
  std::vector<uint32_t> pages;
  for (const auto& [page, areas] : *grouped) pages.push_back(page);
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(grouped->at(1), (std::vector<Area>{{-3, 2, 2, 2}, {7, 7, 1, 1}}));

  // The page is checked even for a mark without rects: index 3 of a three-page document fails the
  // whole call, although the mark on page 0 is usable.
  auto out_of_range = group_marks_by_page({mark_on(0, {{1, 1, 1, 1}}), mark_on(3, {})}, 3);
  ASSERT_FALSE(out_of_range);
  EXPECT_EQ(out_of_range.error().code, "PAGE_OUT_OF_RANGE");
  auto none = group_marks_by_page({mark_on(0, {}), mark_on(1, {{0, 0, 0, 1}})}, 3);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "NO_MARKS");
  EXPECT_EQ(group_marks_by_page({}, 3).error().code, "NO_MARKS");
}

TEST(RedactionMarks, MapsAreasByRotation) {
  // The area is x, y, width, height from the top left of the page as viewed; the expected rects
  // are left, bottom, right, top in page space. Unrotated, the top is 792 - 20 = 772 and the
  // bottom 772 - 40 = 732. At 90 degrees the axes swap, so y 20 to 60 becomes x 20 to 60. A
  // rotation of 45 maps like 0.
  const Area area{10, 20, 30, 40};
  const struct {
    PdfBox box;
    uint32_t rotation;
    MarkRect expected;
  } cases[] = {
      {{0, 0, 612, 792}, 0, {10, 732, 40, 772}},
      {{0, 0, 612, 792}, 90, {20, 10, 60, 40}},
      {{0, 0, 612, 792}, 180, {572, 20, 602, 60}},
      {{0, 0, 612, 792}, 270, {552, 752, 592, 782}},
      // A crop box away from the origin.
      {{100, 50, 400, 650}, 0, {110, 590, 140, 630}},
      {{100, 50, 400, 650}, 90, {120, 60, 160, 90}},
      {{100, 50, 400, 650}, 180, {360, 70, 390, 110}},
      {{100, 50, 400, 650}, 270, {340, 610, 380, 640}},
      {{100, 50, 400, 650}, 45, {110, 590, 140, 630}},
  };
  for (const auto& c : cases) {
    // The second area has no width and must yield no rect, hence the single result.
    const auto rects = marks_to_pdf_rects({area, {5, 5, 0, 3}}, PageGeometry{c.box, c.rotation});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], c.expected) << c.rotation;
  }
}

// The document owns the objects that the handles refer to, so it is a fixture member and outlives
// each handle a test makes.
class FontMetricsTest : public ::testing::Test {
 protected:
  ObjectDocument document = new_pdf_document();
  QPDFObjectHandle font(const std::string& text) {
    return document.qpdf().makeIndirectObject(QPDFObjectHandle::parse(text));
  }
  // Parsed text cannot describe a stream, so the stream is made first and the entries of dict are
  // then copied into its dictionary.
  QPDFObjectHandle cmap(const std::string& content, const std::string& dict = "<< >>") {
    QPDFObjectHandle stream = document.qpdf().newStream(content);
    for (auto [key, value] : QPDFObjectHandle::parse(dict).ditems()) stream.getDict().replaceKey(key, value);
    return stream;
  }
};

TEST_F(FontMetricsTest, SimpleFontsUseWidthsOrAStandardFont) {
  QPDFObjectHandle descriptor = font("<< /MissingWidth 321 /Ascent 2000 /Descent -250 >>");
  QPDFObjectHandle truetype = font("<< /Type /Font /Subtype /TrueType /FirstChar 32 /Widths [250 333] >>");
  truetype.replaceKey("/FontDescriptor", descriptor);
  // Widths are in thousandths: code 32 is the first entry, 250, giving 0.25. Code 34 lies past the
  // two entries and falls back to MissingWidth; without a descriptor, such a code measures 0.
  FontMetrics metrics = font_metrics(truetype);
  EXPECT_TRUE(metrics.per_glyph);
  EXPECT_EQ(metrics.code_length, 1u);
  EXPECT_FLOAT_EQ(metrics.width_of(32), 0.25f);
  EXPECT_FLOAT_EQ(metrics.width_of(33), 0.333f);
  EXPECT_FLOAT_EQ(metrics.width_of(34), 0.321f);
  EXPECT_FLOAT_EQ(metrics.ascent, 0.8f);  // 2.0 is out of range
  EXPECT_FLOAT_EQ(metrics.descent, -0.25f);
  EXPECT_FLOAT_EQ(font_metrics(font("<< /Subtype /TrueType /FirstChar 32 /Widths [250] >>")).width_of(40), 0);

  // Without Widths the base font name picks a built-in table. The subset prefix is ignored, and
  // bold is the regular width of 667 widened by 4 percent. Names that match no other family get
  // the Times widths, such as 944 for W.
  const struct {
    const char* base_font;
    uint32_t code;
    float width;
  } standard[] = {
      {"/ABCDEF+Helvetica-Bold", 'A', 667 * 1.04f}, {"/Helvetica", 'i', 222},   {"/Helvetica", 200, 556},
      {"/Courier-Oblique", 'i', 600},              {"/Courier-Oblique", 255, 600}, {"/SansSerifBook", 'a', 444},
      {"/Times-Roman", '\'', 180},                 {"/Times-Roman", '`', 333},   {"/Unknown", 'W', 944},
  };
  for (const auto& c : standard) {
    FontMetrics m = font_metrics(font(std::string("<< /Subtype /Type1 /BaseFont ") + c.base_font + " >>"));
    EXPECT_NEAR(m.width_of(c.code), c.width / 1000.0f, 1e-6) << c.base_font << " " << c.code;
  }
  // Something that is not a font dictionary still gives usable metrics, but with per_glyph off.
  FontMetrics defaults = font_metrics(QPDFObjectHandle::newInteger(3));
  EXPECT_FALSE(defaults.per_glyph);
  EXPECT_FLOAT_EQ(defaults.width_of(65), 0.6f);
}

TEST_F(FontMetricsTest, Type3FontsScaleByTheirMatrix) {
  // Type 3 widths and the box heights are scaled by the font's own matrix instead of by 1/1000:
  // 500 * 0.01 = 5, and the box from -50 to 100 gives -0.5 and 1. An all-zero matrix cannot scale
  // anything, so per_glyph is off.
  FontMetrics m = font_metrics(font("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /Widths [500] "
                                    "/FontBBox [0 -50 100 100] >>"));
  EXPECT_TRUE(m.per_glyph);
  EXPECT_FLOAT_EQ(m.width_of(65), 5.0f);
  EXPECT_FLOAT_EQ(m.ascent, 1.0f);
  EXPECT_FLOAT_EQ(m.descent, -0.5f);
  EXPECT_FALSE(font_metrics(font("<< /Subtype /Type3 /FontMatrix [0 0 0 0 0 0] /Widths [500] >>")).per_glyph);
}

TEST_F(FontMetricsTest, Type0FontsReadEncodingAndCidWidths) {
  // W mixes two forms: "1 [500 600]" sets CIDs 1 and 2 one by one, while "10 20 700" gives the
  // whole range one width, both ends included. Other CIDs take DW, 400.
  QPDFObjectHandle identity = font("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /DW 400 "
                                   "/W [1 [500 600] 10 20 700 30 0 100000 9] >>] >>");
  FontMetrics m = font_metrics(identity);
  EXPECT_TRUE(m.per_glyph);
  EXPECT_EQ(m.code_length, 2u);
  EXPECT_FLOAT_EQ(m.width_of(1), 0.5f);
  EXPECT_FLOAT_EQ(m.width_of(2), 0.6f);
  EXPECT_FLOAT_EQ(m.width_of(10), 0.7f);
  EXPECT_FLOAT_EQ(m.width_of(20), 0.7f);
  EXPECT_FLOAT_EQ(m.width_of(21), 0.4f);
  EXPECT_FLOAT_EQ(m.width_of(50), 0.4f);  // the backwards range is skipped
  EXPECT_FLOAT_EQ(m.ascent, 0.8f);

  FontMetrics vertical = font_metrics(font("<< /Subtype /Type0 /Encoding /Identity-V >>"));
  EXPECT_TRUE(vertical.vertical);
  EXPECT_FALSE(vertical.per_glyph);
  // This encoding mixes one-byte and two-byte codes, so text cannot be cut at a fixed length; the
  // UCS2 one uses two bytes throughout.
  EXPECT_FALSE(font_metrics(font("<< /Subtype /Type0 /Encoding /90ms-RKSJ-H >>")).per_glyph);
  EXPECT_TRUE(font_metrics(font("<< /Subtype /Type0 /Encoding /UniGB-UCS2-H >>")).per_glyph);
  EXPECT_FALSE(font_metrics(font("<< /Subtype /Type0 >>")).per_glyph);

  QPDFObjectHandle one_byte = font("<< /Subtype /Type0 >>");
  // For an embedded CMap the code length comes from the codespace ranges. Ranges of differing
  // lengths, as in the mixed case below, turn per_glyph off.
  one_byte.replaceKey("/Encoding", cmap("1 begincodespacerange <00> <FF> endcodespacerange"));
  FontMetrics bytes = font_metrics(one_byte);
  EXPECT_TRUE(bytes.per_glyph);
  EXPECT_EQ(bytes.code_length, 1u);
  QPDFObjectHandle mixed = font("<< /Subtype /Type0 >>");
  mixed.replaceKey("/Encoding", cmap("2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange"));
  EXPECT_FALSE(font_metrics(mixed).per_glyph);
  QPDFObjectHandle wmode = font("<< /Subtype /Type0 >>");
  wmode.replaceKey("/Encoding", cmap("1 begincodespacerange <0000> <FFFF> endcodespacerange", "<< /WMode 1 >>"));
  EXPECT_TRUE(font_metrics(wmode).vertical);
}

TEST(SplitCharCodes, CutsBigEndianCodes) {
  // Five bytes at length two leave one over, which becomes a shorter code of its own, 0x05
  // spanning bytes 4 to 5, so no byte is lost.
  const auto codes = split_char_codes(2, std::string_view("\x01\x02\x03\x04\x05", 5));
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[0].code, 0x0102u);
  EXPECT_EQ(codes[1].code, 0x0304u);
  EXPECT_EQ(codes[2].code, 0x05u);
  EXPECT_EQ(codes[2].start, 4u);
  EXPECT_EQ(codes[2].end, 5u);
  // A length of zero is treated as one.
  EXPECT_EQ(split_char_codes(0, "ab").size(), 2u);
}

}  // namespace
