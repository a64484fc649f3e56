// Page selection and the plain-pixel renders that background jobs use.

#include <gtest/gtest.h>

#include "pdf/render/page_selection.h"
#include "pdf/render/worker_render.h"
#include "support/engine.h"
#include "support/fixtures.h"

using Pages = std::vector<uint32_t>;

// Covers three steps behind background renders: choosing pages, rendering one to a plain BGRA
// buffer, and removing padding from the ends of rows. Bad input is expected as an error code in
// the result, and the exact pixel sizes and bytes are checked.
TEST(SelectPages, KeepsTheRequestedOrderAndRefusesWholeListsWithABadIndex) {
  struct Case {
    std::optional<Pages> requested;
    uint32_t count;
    Result<Pages> expected;
  };
  // An empty list means all pages, like no list. A repeated page keeps its first place, so 2, 0,
  // 2, 1 gives 2, 0, 1. One bad index refuses the whole list. For a document without pages the
  // error depends on whether an index was asked for.
  const std::vector<Case> cases = {
      {std::nullopt, 3, Pages{0, 1, 2}},
      {Pages{}, 3, Pages{0, 1, 2}},
      {Pages{2, 0, 2, 1}, 3, Pages{2, 0, 1}},
      {Pages{0, 5}, 3, fail(command_error("PAGE_OUT_OF_RANGE"))},
      {Pages{5, 5}, 3, fail(command_error("PAGE_OUT_OF_RANGE"))},
      {Pages{3}, 3, fail(command_error("PAGE_OUT_OF_RANGE"))},
      {std::nullopt, 0, fail(command_error("NO_PAGES"))},
      {Pages{0}, 0, fail(command_error("PAGE_OUT_OF_RANGE"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select_pages(c.requested, c.count), c.expected)
        << "count " << c.count << ", " << (c.requested ? c.requested->size() : 0) << " requested";
  }
}

TEST(RenderPageBgra, WhitePageAndRedAreaInNativeByteOrder) {
  Engine engine = make_test_engine();
  std::vector<FixturePage> pages(3);
  pages[0].width = 100;
  pages[0].height = 50;
  pages[1].width = 100;
  pages[1].height = 50;
  pages[1].extra_content = "1 0 0 rg 0 0 50 50 re f";  // the left half
  pages[2].width = 1000;
  pages[2].height = 10;
  const DocumentId doc = open_test_document(engine, make_pdf(pages));

  auto white = render_page_bgra(engine, doc, 0, 2.0f);
  ASSERT_TRUE(white) << white.error().code;
  EXPECT_EQ(white->width, 200u);
  EXPECT_EQ(white->height, 100u);
  // Four bytes per pixel with no padding between rows: 200 * 100 * 4 = 80,000.
  ASSERT_EQ(white->pixels.size(), 200u * 100 * 4);
  EXPECT_TRUE(std::all_of(white->pixels.begin(), white->pixels.end(), [](uint8_t b) { return b == 255; }));

  auto red = render_page_bgra(engine, doc, 1, 1.0f);
  ASSERT_TRUE(red);
  auto pixel = [&](uint32_t x, uint32_t y) {
    // Rows follow each other directly, so pixel (10, 25) of the 100-wide image starts at byte (25
    // * 100 + 10) * 4 = 10,040.
    const uint8_t* p = red->pixels.data() + (y * red->width + x) * 4;
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  // The order is blue, green, red, alpha, so pure red has its 255 in the third byte.
  EXPECT_EQ(pixel(10, 25), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(90, 25), (std::array<uint8_t, 4>{255, 255, 255, 255}));

  // A side that rounds to 0 pixels is 1 pixel.
  auto thin = render_page_bgra(engine, doc, 2, 0.04f);
  ASSERT_TRUE(thin);
  EXPECT_EQ(thin->width, 40u);
  EXPECT_EQ(thin->height, 1u);
  EXPECT_EQ(thin->pixels.size(), 40u * 4);

  EXPECT_EQ(render_page_bgra(engine, doc, 3, 1.0f).error().code, "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(render_page_bgra(engine, doc + 1, 0, 1.0f).error().code, "DOCUMENT_NOT_FOUND");
  // No size check here: an image PDFium cannot allocate is its error, not a crash.
  EXPECT_EQ(render_page_bgra(engine, doc, 0, 1e7f).error().code, "PDFIUM_ERROR");
}

TEST(StripRowPadding, KeepsTightRowsAndCutsEachPaddedRow) {
  Bytes tight(10 * 40);
  const uint8_t* tight_data = tight.data();
  const Bytes same = strip_row_padding(std::move(tight), 40, 10);
  EXPECT_EQ(same.data(), tight_data);  // not copied

  Bytes padded;
  // Three rows of six bytes, of which four are kept. The call gets no stride, so it follows from
  // the size: 18 / 3 = 6.
  for (uint8_t row = 0; row < 3; ++row) {
    for (int i = 0; i < 6; ++i) padded.push_back(static_cast<uint8_t>(row * 10 + i));
  }
  EXPECT_EQ(strip_row_padding(padded, 4, 3), (Bytes{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
  // With zero rows no stride can be worked out, and the bytes come back unchanged.
  EXPECT_EQ(strip_row_padding(padded, 4, 0), padded);
}
