// The layout of comparison reports: page labels, shortened texts, the
// summary pages' entries and breaks, the page pairs and the pair pages.

#include <gtest/gtest.h>

#include "pdf/compare/report/report_layout.h"

namespace {

ReportLabels labels() {
  ReportLabels l;
  l.title = "Comparison";
  l.original = "Original";
  l.revised = "Revised";
  l.summary = "3 changes";
  // Two placeholders on purpose: a label that replaced only the first {n} would fail every
  // expected text below.
  l.page = "p. {n}/{n}";
  // Only "changed" has a translated name, so the other kinds must appear in the summary under
  // their raw kind string.
  l.kinds = {{"changed", "Changed"}};
  l.name_a = "a.pdf";
  l.name_b = "b.pdf";
  return l;
}

// The rects stay empty; a test that needs marked boxes fills them in afterwards.
Change change_of(std::string kind, std::optional<uint32_t> pa, std::optional<uint32_t> pb, std::string a = "",
                 std::string b = "") {
  Change c;
  c.kind = std::move(kind);
  c.page_a = pa;
  c.page_b = pb;
  c.text_a = std::move(a);
  c.text_b = std::move(b);
  return c;
}

// Keeps drawing order and skips swatches, images and frames, so an index into this list is not an
// index into the page.
std::vector<std::string> texts_of(const ReportPage& page) {
  std::vector<std::string> out;
  for (const ReportItem& item : page) {
    if (item.kind == ReportItem::Kind::text) out.push_back(item.text);
  }
  return out;
}

TEST(CompareReportLayout, LabelsAndShortenedTexts) {
  // Page indexes count from zero while labels count from one, so index 4 prints as 5.
  EXPECT_EQ(page_label("p. {n}/{n}", 4), "p. 5/5");
  EXPECT_EQ(page_label("page", 4), "page");
  EXPECT_EQ(page_label("{n}", std::nullopt), "-");
  EXPECT_EQ(shorten_text("  a \n\t b  ", 120), "a b");
  // The limit is inclusive: 120 characters pass unchanged, while 121 become the first 120 plus an
  // ellipsis.
  const std::string exact(120, 'x');
  EXPECT_EQ(shorten_text(exact, 120), exact);
  EXPECT_EQ(shorten_text(exact + "y", 120), exact + "\u2026");
  EXPECT_EQ(shorten_text("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9\u2026");  // counted in characters
}

TEST(CompareReportLayout, SummaryEntries) {
  // The entries differ in their text line: "changed" joins both texts with an arrow even when both
  // are empty, "pageAdded" shows only text_b, and "visual" and the unknown kind "odd" get none,
  // although "odd" carries texts.
  const std::vector<Change> changes = {change_of("changed", 0, 1, "old  words", "new"),
                                       change_of("pageAdded", std::nullopt, 2, "", "added page"),
                                       change_of("visual", 1, 1), change_of("odd", 0, 0, "x", "y"),
                                       change_of("changed", 0, 0)};
  const auto pages = layout_summary_pages(changes, labels());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(texts_of(pages[0]),
            (std::vector<std::string>{"Comparison", "Original  a.pdf", "Revised  b.pdf", "3 changes",
                                      "Changed  p. 1/1 \u2192 p. 2/2", "old words  \u2192  new",
                                      "pageAdded  - \u2192 p. 3/3", "added page", "visual  p. 2/2 \u2192 p. 2/2",
                                      "odd  p. 1/1 \u2192 p. 1/1", "Changed  p. 1/1 \u2192 p. 1/1", "  \u2192  "}));
  const ReportItem& swatch = pages[0][4];
  EXPECT_EQ(swatch.kind, ReportItem::Kind::rectangle);
  EXPECT_TRUE(swatch.filled);
  EXPECT_EQ(swatch.y, 138);
  EXPECT_EQ(swatch.color, report_colors::kInk);
  EXPECT_EQ(pages[0][7].color, report_colors::kGreen);  // the pageAdded swatch
}

TEST(CompareReportLayout, SummaryPageBreaks) {
  // Visual entries have no text line, so each takes the least room. The first page holds 28 and
  // the second 34, hence the breaks after 28 and 62; no changes still give one page.
  const std::pair<size_t, size_t> cases[] = {{0, 1}, {28, 1}, {29, 2}, {62, 2}, {63, 3}};
  for (const auto& [count, page_count] : cases) {
    const std::vector<Change> changes(count, change_of("visual", 0, 0));
    const auto pages = layout_summary_pages(changes, labels());
    EXPECT_EQ(pages.size(), page_count) << count;
    if (count == 29) {
      EXPECT_EQ(pages[0].back().y, 550);  // the 28th entry
      EXPECT_EQ(pages[1].back().y, 52);   // the 29th opens the second page
    }
  }
}

TEST(CompareReportLayout, PairsAndPairPages) {
  std::vector<Change> changes = {change_of("changed", 1, 1), change_of("pageAdded", 0, 2),
                                 change_of("added", std::nullopt, 3), change_of("visual", 1, 1),
                                 change_of("deleted", 0, 0)};
  changes[0].rects_a = {{10, 20, 30, 40}};
  changes[0].rects_b = {{1, 2, 3, 4}};
  changes[3].rects_a = changes[3].rects_b = {{0, 0, 10, 10}};
  // Pairs come out sorted and without duplicates: (1, 1) occurs twice but is listed once, and the
  // change without a page in a adds none.
  EXPECT_EQ(report_page_pairs(changes),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 2}, {1, 1}}));

  ReportImage a{nullptr, 100, 100, 742, 998};  // height-bound: s = 0.5
  ReportImage b{nullptr, 100, 100, 742, 100};  // width-bound: s = 0.5
  const ReportPage page = layout_pair_page({1, 1}, a, b, 4, 5, changes, labels());
  // Two labels, then for each side an image, its frame and two boxes. Only changes 0 and 3 lie on
  // pair (1, 1).
  ASSERT_EQ(page.size(), 2u + 2 + 2 + 2 + 2);
  EXPECT_EQ(page[0].text, "Original  p. 2/2");
  EXPECT_EQ(page[1].x, 431);
  EXPECT_EQ(page[2].kind, ReportItem::Kind::image);
  EXPECT_EQ(page[2].image, 4u);
  // The drawn size follows the 742 x 998 size, not the 100 x 100 one: 742 * 0.5 = 371 and 998 *
  // 0.5 = 499.
  EXPECT_FLOAT_EQ(page[2].w, 371);
  EXPECT_FLOAT_EQ(page[2].h, 499);
  EXPECT_EQ(page[3].color, report_colors::kFrame);
  // Left boxes: the changed one in red, the visual one in orange.
  EXPECT_FLOAT_EQ(page[4].x, 40 + 10 * 0.5f - 1);
  EXPECT_FLOAT_EQ(page[4].y, 52 + 20 * 0.5f - 1);
  // The box is widened by 1 on either side of the scaled rect, here 15 + 2 = 17, which is why x
  // and y step back by 1.
  EXPECT_FLOAT_EQ(page[4].w, 30 * 0.5f + 2);
  EXPECT_EQ(page[4].color, report_colors::kRed);
  EXPECT_EQ(page[5].color, report_colors::kOrange);
  EXPECT_EQ(page[6].image, 5u);
  // The same change that is red on the left is green on the right.
  EXPECT_EQ(page[8].color, report_colors::kGreen);
}

}  // namespace
