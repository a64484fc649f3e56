// Matching a query inside one page's text: normalisation, case, whole words,
// hit rectangles and context.

#include <gtest/gtest.h>

#include "pdf/text/text_find.h"
#include "lib/unicode_text.h"

namespace {

// A page laid out like a monospaced listing: each character of line L,
// column C has the box (10 C, 20 L, 10, 12); CR, LF and '~' (a generated
// stand-in) have none. '~' is stored as a space.
PageText listing(std::u32string_view text) {
  PageText page;
  float line = 0, column = 0;
  for (char32_t c : text) {
    if (c == U'\r' || c == U'\n') {
      page.chars.push_back(c);
      page.boxes.push_back({});
      if (c == U'\n') line += 1, column = 0;
      continue;
    }
    page.chars.push_back(c == U'~' ? U' ' : c);
    page.boxes.push_back(c == U'~' ? Rect{} : Rect{10 * column, 20 * line, 10, 12});
    column += 1;
  }
  return page;
}

std::vector<SearchHit> find(std::u32string_view text, std::u32string_view query, bool match_case = false,
                            bool whole_word = false) {
  return find_in_page(listing(text), 4, query, match_case, whole_word);
}

}  // namespace

TEST(FindInPage, CaseAndWholeWordRules) {
  struct Case {
    std::u32string text, query;
    bool match_case, whole_word;
    size_t hits;
  };
  const std::vector<Case> cases = {
      {U"the PDF file", U"pdf", false, false, 1},
      {U"the pdf file", U"PDF", false, false, 1},
      {U"the pdf file", U"PDF", true, false, 0},
      {U"the PDF file", U"PDF", true, false, 1},
      {U"\u0130stanbul", U"istanbul", false, false, 1},  // U+0130 lowers to i
      {U"CAFÉ au lait", U"café", false, false, 1},
      {U"concatenate", U"cat", false, true, 0},
      {U"concatenate", U"cat", false, false, 1},
      {U"cat_food", U"cat", false, true, 0},
      {U"cat's", U"cat", false, true, 1},
      {U"(cat)", U"cat", false, true, 1},
      {U"x-cat", U"-cat", false, true, 1},
      {U"bobcat cat", U"cat", false, true, 1},
      {U"caté", U"cat", false, true, 0},   // é is a letter
      {U"cat2", U"cat", false, true, 0},   // digits are word characters
      {U"cat\u00B2", U"cat", false, true, 0},  // so is ², category No
      {U"aaaa", U"aa", false, false, 2},
      {U"aaaaa", U"aa", false, false, 2},
      {U"", U"a", false, false, 0},
      {U"anything", U"", false, false, 0},
      {U"anything", U" \t ", false, false, 0},
  };
  for (const Case& c : cases) {
    const auto hits = find(c.text, c.query, c.match_case, c.whole_word);
    EXPECT_EQ(hits.size(), c.hits) << encode_utf8(c.text) << " / " << encode_utf8(c.query)
                                   << " case=" << c.match_case << " word=" << c.whole_word;
  }
}

TEST(FindInPage, WhiteSpaceRunsMatchAnyWhiteSpace) {
  // Leading and trailing white space of the query is ignored; inner runs of
  // any length match any run in the text, a line break included.
  for (std::u32string query : {U"foo bar", U"  foo   bar ", U"foo\tbar"}) {
    const auto hits = find(U"say foo\nbar now", query);
    ASSERT_EQ(hits.size(), 1u) << encode_utf8(query);
    EXPECT_EQ(hits[0].matched, "foo bar");
    // One rectangle per line of the match.
    ASSERT_EQ(hits[0].rects.size(), 2u);
    EXPECT_EQ(hits[0].rects[0], (Rect{40, 0, 30, 12}));
    EXPECT_EQ(hits[0].rects[1], (Rect{0, 20, 30, 12}));
  }
  // The match spans the collapsed run, so CR LF stays in the matched text.
  const auto crlf = find(U"foo \r\nbar", U"foo bar");
  ASSERT_EQ(crlf.size(), 1u);
  EXPECT_EQ(crlf[0].matched, "foo   bar");
}

TEST(FindInPage, HitsCarryIndexRectsAndBoundedContext) {
  const std::u32string text =
      U"aa needle bb~needle cc 0123456789012345678901234567890123456789 needle";
  const auto hits = find(text, U"NEEDLE");
  ASSERT_EQ(hits.size(), 3u);
  for (uint32_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].page, 4u);
    EXPECT_EQ(hits[i].index, i);
    EXPECT_EQ(hits[i].matched, "needle");
  }
  EXPECT_EQ(hits[0].before, "aa ");
  EXPECT_EQ(hits[0].rects, (std::vector<Rect>{{30, 0, 60, 12}}));
  // The generated space before the second needle has no box but is context.
  EXPECT_EQ(hits[1].before, "aa needle bb ");
  EXPECT_EQ(hits[1].after, " cc 0123456789012345678901234567");
  EXPECT_EQ(hits[1].after.size(), 32u);
  EXPECT_EQ(hits[2].before, "9012345678901234567890123456789 ");
  EXPECT_EQ(hits[2].before.size(), 32u);
  EXPECT_EQ(hits[2].after, "");

  const auto at_start = find(U"needle first", U"needle");
  ASSERT_EQ(at_start.size(), 1u);
  EXPECT_EQ(at_start[0].before, "");
}

TEST(FindInPage, NormalisationRemembersWhereEachCharacterCameFrom) {
  const auto normalized = normalize_for_search(U"  Ab \t\nC\u00A0 D ", false);
  EXPECT_EQ(normalized.chars, U"ab c d ");
  EXPECT_EQ(normalized.sources, (std::vector<uint32_t>{2, 3, 4, 7, 8, 10, 11}));
  EXPECT_EQ(context_text(U"a\tb\u3000\u3000c"), "a b  c");
}

TEST(UnionRect, EmptyRectanglesGiveTheOther) {
  const Rect a{0, 0, 10, 10}, b{5, 20, 10, 5}, empty{100, 100, 0, 5};
  EXPECT_EQ(union_rect(a, b), (Rect{0, 0, 15, 25}));
  EXPECT_EQ(union_rect(empty, b), b);
  EXPECT_EQ(union_rect(a, empty), a);
}
