// The text and pixel sides of a comparison without documents: word hashes,
// words of a page, page alignment, the word difference, line boxes, visual
// regions, the overlay and the order of changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pdf/compare/diff/band_similarities.h"
#include "pdf/compare/diff/page_alignment.h"
#include "pdf/compare/diff/page_words.h"
#include "pdf/compare/diff/text_changes.h"
#include "pdf/compare/diff/visual_regions.h"
#include "pdf/compare/diff/word_diff.h"
#include "pdf/compare/diff/word_hash.h"

namespace {

// Reference values of an independent SipHash-1-3 (the interpreter's string
// hash under a zero key) over the word's bytes and 0xFF.
TEST(CompareWords, HashMatchesReferenceSipHash13) {
  const std::pair<std::string, uint64_t> cases[] = {
      {"", 0x30406ea523c53defULL},
      {"a", 0x719b50b9a4f0e9f3ULL},
      {"hello", 0xe037876b880b8ed9ULL},
      {"\xC3\x84nderung", 0x4b627d156817bb19ULL},
      {"twelve bytes", 0x9ed82a49498acb86ULL},
      {"exactly8", 0x1e415208b530191eULL},
      {"0123456789abcdef0123", 0xb74cd1c67a9dd82fULL},
  };
  for (const auto& [word, hash] : cases) EXPECT_EQ(word_hash(word), hash) << word;
}

PageText text_of(const std::vector<std::pair<char32_t, Rect>>& chars) {
  PageText text;
  for (const auto& [c, box] : chars) {
    text.chars.push_back(c);
    text.boxes.push_back(box);
  }
  return text;
}

std::vector<std::string> texts(const PageWords& words) {
  std::vector<std::string> out;
  for (const PageWord& word : words) out.push_back(word.text);
  return out;
}

TEST(CompareWords, CutAtWhiteSpaceMarkersAndVerticalJumps) {
  // "ab cd" on one line, U+FFFE inside "efgh", then "i" 0.2 of a height
  // lower (still the same word) and "j" on the next line (a new word).
  const PageText text = text_of({{'a', {0, 0, 5, 10}},
                                 {'b', {5, 0, 5, 10}},
                                 {' ', {10, 0, 5, 10}},
                                 {'c', {15, 0, 5, 10}},
                                 {'d', {20, 0, 5, 10}},
                                 {'\n', {}},
                                 {'e', {0, 20, 5, 10}},
                                 {'f', {5, 20, 5, 10}},
                                 {0xFFFE, {}},
                                 {'g', {10, 20, 5, 10}},
                                 {'h', {15, 20, 5, 10}},
                                 {'i', {20, 22, 5, 10}},
                                 {'j', {25, 30, 5, 10}}});
  const PageWords words = page_words(text);
  EXPECT_EQ(texts(words), (std::vector<std::string>{"ab", "cd", "ef", "ghi", "j"}));
  EXPECT_EQ(words[0].rect, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(words[3].rect, (Rect{10, 20, 15, 12}));
  EXPECT_EQ(words[0].hash, word_hash("ab"));
}

TEST(CompareWords, TurnedLinesCutLikeUprightOnes) {
  // "ab cd" running down a page turned a quarter (boxes 10 across the
  // baseline, 5 along it), then "ef" in the next line, to its left.
  std::vector<std::pair<char32_t, Rect>> chars = {{'a', {100, 0, 10, 5}},  {'b', {100, 5, 10, 5}},
                                                  {' ', {100, 10, 10, 5}}, {'c', {100, 15, 10, 5}},
                                                  {'d', {100, 20, 10, 5}}, {'\n', {}},
                                                  {'e', {85, 0, 10, 5}},   {'f', {85, 5, 10, 5}}};
  PageText text = text_of(chars);
  text.turns.assign(text.chars.size(), 1);
  const PageWords words = page_words(text);
  EXPECT_EQ(texts(words), (std::vector<std::string>{"ab", "cd", "ef"}));
  EXPECT_EQ(words[1].rect, (Rect{100, 15, 10, 10}));

  // A character whose baseline runs another way starts a word of its own.
  text.turns.back() = 3;
  EXPECT_EQ(texts(page_words(text)), (std::vector<std::string>{"ab", "cd", "e", "f"}));
}

TEST(CompareAlignment, SimilarityAndPairs) {
  EXPECT_EQ(page_similarity({}, {}), 1.0f);
  const std::vector<uint64_t> p = {1, 2, 2, 3}, q = {2, 2, 4};
  EXPECT_FLOAT_EQ(page_similarity(p, q), 2.0f / 5.0f);

  using Pages = std::vector<std::vector<uint64_t>>;
  const Pages a = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(align_pages(a, a), (std::vector<PagePair>{{0, 0}, {1, 1}, {2, 2}}));
  // b has a new page in the middle; a has an extra first page.
  const Pages b = {{1, 2, 3}, {10, 11, 12}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(align_pages(a, b), (std::vector<PagePair>{{0, 0}, {std::nullopt, 1}, {1, 2}, {2, 3}}));
  const Pages extra = {{20, 21}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(align_pages(extra, a), (std::vector<PagePair>{{0, std::nullopt}, {1, 0}, {2, 1}, {3, 2}}));
  // Two dissimilar single pages still pair; no pages gives no pairs.
  EXPECT_EQ(align_pages({{1}}, {{2}}), (std::vector<PagePair>{{0, 0}}));
  EXPECT_TRUE(align_pages({}, {}).empty());
  EXPECT_EQ(align_pages({}, {{1}}), (std::vector<PagePair>{{std::nullopt, 0}}));
}

TEST(CompareAlignment, LongDocumentsKeepEveryPageOnce) {
  // 300 pages against 300 with 7 pages inserted: the band follows the
  // diagonal and every page appears exactly once, in order.
  std::vector<std::vector<uint64_t>> a, b;
  for (uint64_t i = 0; i < 300; ++i) {
    a.push_back({i * 3, i * 3 + 1});
    b.push_back({i * 3, i * 3 + 1});
    if (i % 40 == 5) b.push_back({100000 + i});
  }
  const auto pairs = align_pages(a, b);
  uint32_t next_a = 0, next_b = 0, unmatched = 0;
  for (const PagePair& pair : pairs) {
    if (pair.a) {
      EXPECT_EQ(*pair.a, next_a++);
    }
    if (pair.b) {
      EXPECT_EQ(*pair.b, next_b++);
    }
    if (!pair.a || !pair.b) ++unmatched;
  }
  EXPECT_EQ(next_a, 300u);
  EXPECT_EQ(next_b, b.size());
  EXPECT_EQ(unmatched, b.size() - a.size());
}

TEST(CompareAlignment, SimilaritiesComputedAheadCoverTheBand) {
  // Page counts far apart either way and close: every cell the alignment
  // reads was computed page of b by page of b, and the pairs are those of
  // the alignment over the hash lists.
  std::mt19937 random(7);
  auto random_pages = [&](size_t count) {
    std::vector<std::vector<uint64_t>> pages(count);
    for (auto& page : pages) {
      for (int w = 0; w < 6; ++w) page.push_back(random() % 12);
      std::sort(page.begin(), page.end());
    }
    return pages;
  };
  for (const auto& [na, nb] : {std::pair<size_t, size_t>{120, 119}, {30, 170}, {170, 30}, {1, 90}, {90, 1}, {0, 3}}) {
    const auto a = random_pages(na);
    const auto b = random_pages(nb);
    BandSimilarities ahead(a, nb);
    for (const auto& page : b) ahead.add_page_b(page);
    const AlignmentBand band(static_cast<int64_t>(na), static_cast<int64_t>(nb));
    const auto pairs = align_pages(na, nb, [&](size_t i, size_t j) {
      EXPECT_TRUE(band.contains(static_cast<int64_t>(i) + 1, static_cast<int64_t>(j) + 1));
      return ahead(i, j);
    });
    EXPECT_EQ(pairs, align_pages(a, b)) << na << " x " << nb;
    for (size_t i = 0; i < na; ++i) {
      for (size_t j = 0; j < nb; ++j) {
        if (band.contains(static_cast<int64_t>(i) + 1, static_cast<int64_t>(j) + 1)) {
          EXPECT_EQ(ahead.computed_ahead(i, j), true) << i << ", " << j;
          EXPECT_EQ(ahead(i, j), page_similarity(a[i], b[j]));
        }
      }
    }
  }
}

size_t lcs_length(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
  std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    }
  }
  return t[a.size()][b.size()];
}

TEST(CompareWordDiff, ShortestScriptOnRandomSequences) {
  std::mt19937 random(28);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint64_t> a(random() % 14), b(random() % 14);
    const uint64_t alphabet = 1 + random() % 4;
    for (auto& value : a) value = random() % alphabet;
    for (auto& value : b) value = random() % alphabet;
    const auto ops = diff_words(a, b);
    // The script walks both sequences in order and rebuilds b.
    size_t x = 0, y = 0, equal = 0;
    for (const DiffOp& op : ops) {
      switch (op.kind) {
        case DiffOp::Kind::equal:
          ASSERT_EQ(op.a, x++);
          ASSERT_EQ(op.b, y++);
          ASSERT_EQ(a[op.a], b[op.b]);
          ++equal;
          break;
        case DiffOp::Kind::remove:
          ASSERT_EQ(op.a, x++);
          break;
        case DiffOp::Kind::insert:
          ASSERT_EQ(op.b, y++);
          break;
      }
    }
    EXPECT_EQ(x, a.size());
    EXPECT_EQ(y, b.size());
    EXPECT_EQ(equal, lcs_length(a, b)) << "round " << round;
  }
}

TEST(CompareWordDiff, BeyondTheLimitEverythingIsReplaced) {
  const std::vector<uint64_t> a = {1, 2, 3}, b = {4, 5, 6};
  const auto ops = diff_words(a, b, 5);
  const std::vector<DiffOp> expected = {{DiffOp::Kind::remove, 0, 0}, {DiffOp::Kind::remove, 1, 0},
                                        {DiffOp::Kind::remove, 2, 0}, {DiffOp::Kind::insert, 0, 0},
                                        {DiffOp::Kind::insert, 0, 1}, {DiffOp::Kind::insert, 0, 2}};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(diff_words(a, b, 6).size(), 6u);
}

PageWords words_at(const std::vector<std::pair<std::string, Rect>>& list) {
  PageWords words;
  for (const auto& [text, rect] : list) words.push_back({text, word_hash(text), rect});
  return words;
}

TEST(CompareTextChanges, RunsBecomeChangesWithLineBoxes) {
  const PageWords a = words_at({{"one", {0, 0, 20, 10}}, {"two", {25, 0, 20, 10}}, {"three", {0, 20, 30, 10}},
                                {"four", {35, 20, 20, 10}}, {"five", {0, 40, 20, 10}}});
  // "two" and "three" replaced across a line end, "five" removed.
  const PageWords b = words_at({{"one", {0, 0, 20, 10}}, {"deux", {25, 0, 20, 10}}, {"trois", {0, 20, 30, 10}},
                                {"four", {35, 20, 20, 10}}, {"six", {0, 60, 20, 10}}});
  ChangeList list;
  diff_page_pair(3, 4, a, b, list);
  ASSERT_EQ(list.changes.size(), 2u);
  const Change& changed = list.changes[0];
  EXPECT_EQ(changed.id, 1u);
  EXPECT_EQ(changed.kind, "changed");
  EXPECT_EQ(changed.page_a, 3u);
  EXPECT_EQ(changed.page_b, 4u);
  EXPECT_EQ(changed.text_a, "two three");
  EXPECT_EQ(changed.text_b, "deux trois");
  EXPECT_EQ(changed.rects_a, (std::vector<Rect>{{25, 0, 20, 10}, {0, 20, 30, 10}}));
  EXPECT_EQ(list.changes[1].kind, "changed");
  EXPECT_EQ(list.changes[1].text_a, "five");
  EXPECT_EQ(list.changes[1].text_b, "six");

  ChangeList only;
  diff_page_pair(0, 0, a, {}, only);
  ASSERT_EQ(only.changes.size(), 1u);
  EXPECT_EQ(only.changes[0].kind, "deleted");
  EXPECT_TRUE(only.changes[0].rects_b.empty());
  EXPECT_EQ(only.changes[0].rects_a.size(), 3u);  // one box per line
}

TEST(CompareTextChanges, UnmatchedPagesAnchorOnThePreviousPair) {
  const PageWords words = words_at({{"new", {}}, {"page", {}}});
  ChangeList list;
  add_unmatched_page_change({std::nullopt, 2}, 3, 4, 1, 1, words, list);
  add_unmatched_page_change({0, std::nullopt}, 1, 0, 0, 0, words, list);
  EXPECT_EQ(list.changes[0].kind, "pageAdded");
  EXPECT_EQ(list.changes[0].page_a, 1u);
  EXPECT_EQ(list.changes[0].page_b, 2u);
  EXPECT_EQ(list.changes[0].text_b, "new page");
  EXPECT_EQ(list.changes[1].kind, "pageDeleted");
  EXPECT_FALSE(list.changes[1].page_b.has_value());  // b has no pages
  EXPECT_EQ(list.changes[1].id, 2u);
}

PageImage white_image(uint32_t width, uint32_t height) {
  return PageImage{width, height, Bytes(static_cast<size_t>(width) * height * 4, 255)};
}

void paint(PageImage& image, uint32_t x, uint32_t y, uint8_t value) {
  uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  p[0] = p[1] = p[2] = value;
}

TEST(CompareVisual, RegionsOfDifferingCells) {
  const PageImage a = white_image(60, 38);
  PageImage b = white_image(60, 38);
  paint(b, 7, 7, 0);    // cell (1, 1)
  paint(b, 12, 12, 0);  // cell (2, 2): touches (1, 1) at a corner
  paint(b, 40, 3, 255 - 48);  // a shift of 48 is no difference
  paint(b, 59, 37, 0);  // the last cell, cut to 2 pixels by the bottom edge
  b.pixels[(20 * 60 + 30) * 4 + 3] = 0;  // alpha is not compared
  const auto regions = diff_regions(a, b);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0], (DiffRegion{6, 6, 12, 12}));
  EXPECT_EQ(regions[1], (DiffRegion{54, 36, 6, 2}));

  ChangeList list;
  add_visual_changes(0, 0, regions, 0.75f, list);
  // The second region, 8 x 2.67 points, is under 36 square points.
  ASSERT_EQ(list.changes.size(), 1u);
  EXPECT_EQ(list.changes[0].kind, "visual");
  EXPECT_EQ(list.changes[0].rects_a, (std::vector<Rect>{{8, 8, 16, 16}}));
  EXPECT_EQ(list.changes[0].rects_b, list.changes[0].rects_a);

  // A text change within 4 points takes the region.
  ChangeList near_text;
  Change text;
  text.kind = "changed";
  text.page_a = 0;
  text.page_b = 0;
  text.rects_b = {{27, 0, 5, 5}};
  near_text.add(text);
  add_visual_changes(0, 0, regions, 0.75f, near_text);
  EXPECT_EQ(near_text.changes.size(), 1u);
}

TEST(CompareVisual, OverlayMarksDifferencesAndTheAreaBeyondA) {
  const PageImage same = white_image(5, 3);
  const auto self = overlay_image(same, same);
  ASSERT_EQ(self->size(), 8u + 5 * 3 * 4);
  EXPECT_TRUE(std::all_of(self->data() + 8, self->data() + self->size(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(self->data()[0], 5);
  EXPECT_EQ(self->data()[4], 3);

  const PageImage a = white_image(2, 2);
  PageImage b = white_image(3, 2);
  paint(b, 0, 0, 0);      // differs from a
  paint(b, 2, 1, 249);    // beyond a, not near white
  const auto overlay = overlay_image(a, b);
  const uint8_t* px = overlay->data() + 8;
  auto marked = [&](int x, int y) { return px[(y * 3 + x) * 4 + 3] == 140 && px[(y * 3 + x) * 4] == 230; };
  EXPECT_TRUE(marked(0, 0));
  EXPECT_FALSE(marked(1, 0));
  EXPECT_FALSE(marked(2, 0));
  EXPECT_TRUE(marked(2, 1));
}

TEST(CompareResult, OrderByPageBPageAAndTop) {
  auto change = [](uint32_t id, std::optional<uint32_t> pa, std::optional<uint32_t> pb, std::vector<Rect> a,
                   std::vector<Rect> b) {
    Change c;
    c.id = id;
    c.page_a = pa;
    c.page_b = pb;
    c.rects_a = std::move(a);
    c.rects_b = std::move(b);
    return c;
  };
  std::vector<Change> changes = {
      change(1, 1, 1, {{0, 50, 1, 1}}, {}),  change(2, 0, 1, {}, {}),
      change(3, 1, 1, {{0, 90, 1, 1}}, {{0, 20, 1, 1}}), change(4, std::nullopt, 0, {}, {}),
      change(5, 1, 1, {{0, 20.05f, 1, 1}}, {}),  // top 200 like change 3: stays after it
  };
  order_changes(changes);
  std::vector<uint32_t> ids;
  for (const Change& c : changes) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{4, 2, 3, 5, 1}));
}

}  // namespace
