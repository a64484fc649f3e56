// Page text through the driver ("pdf_page_text", "pdf_page_plain_text") and
// the per-document page-text cache.

#include <gtest/gtest.h>

#include <cstring>

#include "pdf/document/documents.h"
#include "pdf/text/compact_page_text.h"
#include "pdf/text/page_text.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

struct ViewRect {
  double x, y, w, h;
};

ViewRect rect_of(const DriverJson& json) {
  return {json["x"].get<double>(), json["y"].get<double>(), json["w"].get<double>(), json["h"].get<double>()};
}

}  // namespace

TEST(PageTextCommands, CharactersBoxesAndLineEnds) {
  const fs::path dir = fresh_test_dir("page-text");
  FixturePage upright;
  upright.lines = {"Hello world", "Second line"};  // 12 pt, baselines 144 and 162 from the top
  FixturePage turned = upright;
  turned.rotate = 90;
  turned.crop_box = std::vector<float>{50, 100, 562, 742};
  const fs::path file = write_fixture(dir / "text.pdf", make_pdf({upright, turned, FixturePage{}}));

  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_page_text", {{"doc", 1}, {"page", 0}}),
                               request(3, "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}),
                               request(4, "pdf_page_text", {{"doc", 1}, {"page", 1}}),
                               request(5, "pdf_page_text", {{"doc", 1}, {"page", 2}}),
                               request(6, "pdf_page_plain_text", {{"doc", 1}, {"page", 2}}),
                               request(7, "pdf_page_text", {{"doc", 1}, {"page", 3}}),
                               request(8, "pdf_page_plain_text", {{"doc", 9}, {"page", 0}}),
                               request(9, "pdf_page_text", {{"doc", 1}})});
  ASSERT_EQ(run.reply(1)["ok"]["pageSizes"][1], DriverJson::parse("[642.0, 512.0]"));

  const auto& upright_text = run.reply(2)["ok"];
  EXPECT_EQ(upright_text["page"], 0);
  const auto& segments = upright_text["segments"];
  ASSERT_EQ(segments.size(), 2u) << upright_text.dump();
  EXPECT_EQ(segments[0]["text"], "Hello world");
  EXPECT_EQ(segments[0]["start"], 0);
  EXPECT_EQ(segments[0]["eol"], true);
  EXPECT_EQ(segments[1]["text"], "Second line");
  EXPECT_EQ(segments[1]["start"], 13);  // after "Hello world", CR, LF
  EXPECT_EQ(segments[1]["eol"], false);
  std::vector<std::string> keys;
  for (auto it = segments[0].begin(); it != segments[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"text", "x", "y", "w", "h", "start", "eol"}));
  const double baselines[] = {144, 162};
  for (int i = 0; i < 2; ++i) {
    const ViewRect r = rect_of(segments[i]);
    EXPECT_NEAR(r.x, 72, 0.5) << i;
    EXPECT_LT(r.y, baselines[i]) << i;
    EXPECT_GT(r.y + r.h, baselines[i]) << i;
    EXPECT_LT(r.h, 18) << i;  // lines do not overlap
  }
  EXPECT_EQ(run.reply(3)["ok"], "Hello world\nSecond line");

  // Turned a quarter clockwise inside a CropBox offset by (50, 100): a page
  // point (x, y) is shown at (y - 100, x - 50), so the first line becomes the
  // rightmost column, read top to bottom.
  const ViewRect first = rect_of(segments[0]);
  ViewRect column{0, 0, 0, 0};
  bool any = false;
  double right = 0;
  for (const auto& segment : run.reply(4)["ok"]["segments"]) right = std::max(right, segment["x"].get<double>());
  for (const auto& segment : run.reply(4)["ok"]["segments"]) {
    const ViewRect r = rect_of(segment);
    if (std::abs(r.x - right) > 0.01) continue;
    if (!any) {
      column = r;
      any = true;
      continue;
    }
    const double x1 = std::max(column.x + column.w, r.x + r.w), y1 = std::max(column.y + column.h, r.y + r.h);
    column.x = std::min(column.x, r.x);
    column.y = std::min(column.y, r.y);
    column.w = x1 - column.x;
    column.h = y1 - column.y;
  }
  ASSERT_TRUE(any);
  EXPECT_NEAR(column.x, (792 - first.y - first.h) - 100, 0.05);
  EXPECT_NEAR(column.y, first.x - 50, 0.05);
  EXPECT_NEAR(column.w, first.h, 0.05);
  EXPECT_NEAR(column.h, first.w, 0.05);

  EXPECT_EQ(run.reply(5)["ok"], DriverJson::parse(R"({"page":2,"segments":[]})"));
  EXPECT_EQ(run.reply(6)["ok"], "");
  EXPECT_EQ(run.reply(7)["err"]["code"], "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.reply(8)["err"]["code"], "DOCUMENT_NOT_FOUND");
  EXPECT_EQ(run.reply(9)["err"],
            "invalid args `page` for command `pdf_page_text`: command pdf_page_text missing required key page");
}

TEST(PageTextCache, HoldsAtMost96PagesWhileSearchesKeepMore) {
  const DocumentId doc = open_test_document(make_lettered_pdf(120));
  auto outcome = on_test_engine([doc](Engine& engine) -> Result<bool> {
    auto text = [&](uint32_t page) { return page_text(engine, doc, page).value_or(nullptr); };
    OpenDocument& document = **get_document(engine, doc);
    const PageTextCache& cache = document.text_cache;

    const SharedPageText first = text(0);
    EXPECT_TRUE(first);
    EXPECT_EQ(first->chars, U"A");
    EXPECT_EQ(text(0), first);  // served from the cache
    for (uint32_t page = 1; page < 96; ++page) text(page);
    EXPECT_EQ(cache.pages.size(), 96u);
    EXPECT_EQ(text(96)->chars, U"S");  // the 97th page empties the cache first
    EXPECT_EQ(cache.pages.size(), 1u);
    EXPECT_NE(text(0), first);  // extracted anew...
    EXPECT_EQ(text(0)->chars, first->chars);  // ...with the same content

    // Searches keep every page they read (within their budget), and give
    // back the same text from their store.
    std::vector<SharedPageText> searched;
    for (uint32_t page = 0; page < 120; ++page) searched.push_back(*page_text_for_search(engine, doc, page));
    EXPECT_EQ(cache.search_pages.size(), 120u);
    for (uint32_t page = 0; page < 120; ++page) {
      const SharedPageText again = *page_text_for_search(engine, doc, page);
      EXPECT_EQ(again->chars, searched[page]->chars);
      EXPECT_EQ(again->boxes, searched[page]->boxes);
    }
    EXPECT_LE(cache.pages.size(), 96u);

    clear_text_cache(document);
    EXPECT_TRUE(cache.pages.empty());
    EXPECT_TRUE(cache.search_pages.empty());
    EXPECT_EQ(page_text(engine, doc, 120).error().code, "PAGE_OUT_OF_RANGE");
    EXPECT_EQ(page_text_for_search(engine, doc + 100, 0).error().code, "DOCUMENT_NOT_FOUND");
    return true;
  });
  EXPECT_TRUE(outcome.value_or(false));
}

// The search store's compact form gives back every character and box bit for
// bit, in less memory than the plain form.
TEST(CompactPageText, RoundTripsExactly) {
  const float negative_zero = -0.0f;
  const std::vector<PageText> cases = {
      {},
      // a line of text, a line end with no box, then a second line
      {U"ab\r\ncd", {{10, 20, 5, 12}, {15.5f, 20, 6, 12}, {}, {}, {10, 34, 5, 12}, {15, 34, 5.25f, 12}}},
      // same y with another height, a box with a negative zero, a box that is empty but not zero
      {U"xyz", {{1, 2, 3, 4}, {5, 2, 3, 9}, {negative_zero, 2, 0, 9}}},
      // characters beyond the Basic Multilingual Plane
      {U"\U0001F600a\uFFFD", {{0, 0, 10, 10}, {10, 0, 5, 10}, {15, 0, 5, 10}}},
      // a turned page: each character's baseline turn
      {U"ab\n", {{0, 0, 10, 10}, {0, 10, 10, 5}, {}}, {1, 1, 0}},
  };
  for (const PageText& text : cases) {
    const CompactPageText compact = CompactPageText::from(text);
    const PageText back = compact.expand();
    EXPECT_EQ(back.chars, text.chars);
    EXPECT_EQ(back.turns, text.turns);
    ASSERT_EQ(back.boxes.size(), text.boxes.size());
    for (size_t i = 0; i < text.boxes.size(); ++i) {
      EXPECT_EQ(std::memcmp(&back.boxes[i], &text.boxes[i], sizeof(Rect)), 0) << "box " << i;
    }
  }

  PageText line;
  for (int i = 0; i < 80; ++i) {
    line.chars.push_back(U'a' + i % 26);
    line.boxes.push_back({72.0f + 5.5f * i, 100, 5.5f, 10});
  }
  EXPECT_LT(CompactPageText::from(line).memory_bytes(), line.memory_bytes() * 2 / 3);
}
