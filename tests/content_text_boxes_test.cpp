// Every listed text has a box to point at. A font without metrics (a Type0
// font over a CIDFontType2 that embeds no program, gives no widths and no
// metrics in its descriptor, whose codes name glyphs PDFium's substitute
// does not have) leaves PDFium's glyph boxes empty: such a text is listed
// with the height of its font size (0.2 of it below the baseline) and one
// font size of width past its last glyph's origin, upright or turned, and
// it can be moved to a box like any other. A text whose glyphs PDFium
// measures keeps its own box.

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

// A Letter page drawing content with /F1 (Helvetica) and /F2 (the font
// without metrics: CIDs to glyphs as they are, one font size a code).
std::string no_metrics_pdf(const std::string& content) {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type0 /BaseFont /NoMetrics /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoMetrics /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>",
      "<< /Type /FontDescriptor /FontName /NoMetrics /Flags 4 /ItalicAngle 0 /StemV 80 >>",
  });
}

Json listed(DocumentId doc) {
  auto list = on_test_engine([&](Engine& engine) { return list_content_objects(engine, doc, 0); });
  EXPECT_TRUE(list) << list.error().code;
  return list ? *list : Json::array();
}

void expect_rect(const Json& rect, const InRect& expected, float tolerance) {
  EXPECT_NEAR(rect["x"].get<float>(), expected.x, tolerance) << rect.dump();
  EXPECT_NEAR(rect["y"].get<float>(), expected.y, tolerance) << rect.dump();
  EXPECT_NEAR(rect["w"].get<float>(), expected.w, tolerance) << rect.dump();
  EXPECT_NEAR(rect["h"].get<float>(), expected.h, tolerance) << rect.dump();
}

}  // namespace

TEST(ContentTextBoxes, TextsInAFontWithoutMetricsGetTheHeightOfTheirFontSize) {
  struct Case {
    std::string name;
    std::string content;
    InRect expected;  // view space: y down from the top of the 792 pt page
  };
  const std::vector<Case> cases = {
      // Baseline at 700 (view 92): 0.2 x 24 below it, 0.8 x 24 above.
      {"two codes", "BT /F2 24 Tf 72 700 Td <7F017F02> Tj ET", {72, 72.8f, 48, 24}},
      {"one code", "BT /F2 24 Tf 72 600 Td <7F03> Tj ET", {72, 172.8f, 24, 24}},
      {"a smaller size through the text matrix", "BT /F2 24 Tf 0.5 0 0 0.5 72 500 Tm <7F017F02> Tj ET",
       {72, 282.4f, 24, 12}},
      // Turned a quarter left: the text runs up the page from (400, 300),
      // its top towards the left.
      {"turned", "BT /F2 24 Tf 0 1 -1 0 400 300 Tm <7F017F02> Tj ET", {380.8f, 444, 24, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentId doc = open_test_document(no_metrics_pdf(c.content));
    const Json list = listed(doc);
    ASSERT_EQ(list.size(), 1u);
    expect_rect(list[0]["rect"], c.expected, 0.05f);
  }
}

TEST(ContentTextBoxes, MeasuredGlyphsKeepTheirBoxAndATextWithoutMetricsMovesLikeAnyOther) {
  const DocumentId doc = open_test_document(
      no_metrics_pdf("BT /F1 24 Tf 72 500 Td (Hello) Tj ET BT /F2 24 Tf 72 700 Td <7F017F02> Tj ET"));
  Json list = listed(doc);
  ASSERT_EQ(list.size(), 2u);
  // Helvetica's glyphs reach less than the font size: their own box stays.
  EXPECT_LT(list[0]["rect"]["h"].get<float>(), 20.0f);
  EXPECT_GT(list[0]["rect"]["h"].get<float>(), 12.0f);

  // Twice the size, to the page's middle: the box the list gave is what
  // the move fills.
  const InRect target{300, 400, 96, 48};
  auto moved = on_test_engine([&](Engine& engine) { return move_object(engine, doc, 0, 1, target); });
  ASSERT_TRUE(moved) << moved.error().code << ": " << moved.error().message;
  list = listed(doc);
  ASSERT_EQ(list.size(), 2u);
  expect_rect(list[1]["rect"], {target.x, target.y, target.w, target.h}, 0.5f);
}
