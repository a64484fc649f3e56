// Finding what to redact in page text: the presets and their checks, the
// user's pattern with Unicode classes, and the rectangles of character
// ranges. Page text is built by hand: one 6 x 10 box per character on a
// line, CR and LF with empty boxes.

#include <gtest/gtest.h>

#include <limits>

#include "lib/unicode_text.h"
#include "pdf/redact/find/redaction_find.h"

namespace {

PageText line_text(const std::string& utf8) {
  PageText text;
  text.chars = decode_utf8(utf8);
  float x = 10, y = 20;
  for (char32_t c : text.chars) {
    if (c == U'\n' || c == U'\r') {
      text.boxes.push_back({});
      x = 10;
      y += 14;
      continue;
    }
    text.boxes.push_back({x, y, 6, 10});
    x += 6;
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> found(const std::string& page, FindQuery query) {
  auto matchers = compile_matchers(query);
  EXPECT_TRUE(matchers.has_value());
  std::vector<std::pair<std::string, std::string>> out;
  for (const Mark& mark : find_marks_in_page(line_text(page), 0, query, *matchers)) {
    out.emplace_back(mark.source.value_or(""), mark.text.value_or(""));
  }
  return out;
}

FindQuery presets(std::vector<FindPreset> kinds) {
  FindQuery query;
  query.presets = std::move(kinds);
  return query;
}

using Found = std::vector<std::pair<std::string, std::string>>;

TEST(RedactionFind, PresetsFindTheirKindAndCheckTheirDigits) {
  const struct {
    const char* name;
    std::string page;
    std::vector<FindPreset> kinds;
    Found expected;
  } cases[] = {
      {"card with a valid check sum", "pay 4111 1111 1111 1111 now", {FindPreset::card}, {{"card", "4111 1111 1111 1111"}}},
      {"card failing Luhn", "pay 4111 1111 1111 1112 now", {FindPreset::card}, {}},
      {"twelve digits are never a card", "id 411111111111 x", {FindPreset::card}, {}},
      {"phone then card: different ranges, two marks",
       "4111 1111 1111 1111",
       {FindPreset::phone, FindPreset::card},
       {{"phone", "4111 1111 1111"}, {"card", "4111 1111 1111 1111"}}},
      {"phone forms", "call 555-123-4567 or +44 20 7946 0958", {FindPreset::phone},
       {{"phone", "555-123-4567"}, {"phone", "+44 20 7946 0958"}}},
      {"seven digits are not a phone", "code 1234567 ok", {FindPreset::phone}, {}},
      {"email once though asked twice", "to alice@example.com.", {FindPreset::email, FindPreset::email},
       {{"email", "alice@example.com"}}},
      {"email ignores case", "BOB@EXAMPLE.ORG", {FindPreset::email}, {{"email", "BOB@EXAMPLE.ORG"}}},
      {"url without the closing full stop", "see https://example.com/a. Then", {FindPreset::url},
       {{"url", "https://example.com/a"}}},
      {"url without a closing parenthesis", "(www.example.org)", {FindPreset::url}, {{"url", "www.example.org"}}},
      {"digits of other scripts are not counted", "\u0664\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 "
                                                  "\u0661\u0661\u0661\u0661 \u0661\u0661\u0661\u0661",
       {FindPreset::card, FindPreset::phone}, {}},
      {"a line break reads as a blank", "mail alice@exa\nmple.com", {FindPreset::email}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.page, presets(c.kinds)), c.expected) << c.name;
}

TEST(RedactionFind, UserPatternReadsUnicodeClassesAndCase) {
  FindQuery query;
  query.pattern = R"(\d+)";
  EXPECT_EQ(found("no \u0661\u0662\u0663 and 45", query), (Found{{"pattern", "\u0661\u0662\u0663"}, {"pattern", "45"}}));
  query.pattern = R"(x\sy)";
  EXPECT_EQ(found("x\u00A0y", query), (Found{{"pattern", "x\u00A0y"}}));
  query.pattern = R"([\w]+)";
  EXPECT_EQ(found("\u00E9t\u00E9!", query), (Found{{"pattern", "\u00E9t\u00E9"}}));
  query.pattern = "secret";
  EXPECT_EQ(found("SECRET secret", query).size(), 2u);
  query.match_case = true;
  EXPECT_EQ(found("SECRET secret", query).size(), 1u);
  // Presets ignore case whatever matchCase says.
  query.presets = {FindPreset::email};
  query.pattern.reset();
  EXPECT_EQ(found("A@B.CO", query).size(), 1u);
  // Blanks compile but never make a mark; an empty pattern adds no matcher.
  query = FindQuery{};
  query.pattern = "  ";
  EXPECT_TRUE(found("a  b", query).empty());
  query.pattern = "";
  EXPECT_TRUE(compile_matchers(query)->empty());
}

TEST(RedactionFind, InvalidPatternsAreRefused) {
  for (const char* bad : {"(", "a{2,1}", "(?<=a)b", R"((a)\1)", "x{1000}{1000}"}) {
    auto compiled = compile_pattern(bad, false);
    ASSERT_FALSE(compiled.has_value()) << bad;
    EXPECT_EQ(compiled.error().code, "INVALID_PATTERN");
    EXPECT_EQ(compiled.error().message, "INVALID_PATTERN");
  }
  EXPECT_TRUE(compile_pattern(R"([]\d]+|[^\s]|\Q\d\E)", false).has_value());
}

TEST(RedactionFind, SearchTermMarksComeFirstAndKeepPageText) {
  FindQuery query;
  query.text = "alice";
  query.presets = {FindPreset::email};
  const auto marks = found("Alice alice@example.com", query);
  EXPECT_EQ(marks, (Found{{"search", "Alice"}, {"search", "alice"}, {"email", "alice@example.com"}}));
}

TEST(RedactionFind, RangeRectanglesMergeLinesAndColumns) {
  const PageText text = line_text("abcdef\nghijkl");
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
  // One line: one rectangle; two ranges on it stay apart.
  EXPECT_EQ(char_range_rects(text.boxes, Ranges{{0, 3}}), (std::vector<Rect>{{10, 20, 18, 10}}));
  EXPECT_EQ(char_range_rects(text.boxes, Ranges{{0, 2}, {3, 5}}).size(), 2u);
  // Empty and reversed ranges give nothing; an end beyond the text is cut.
  EXPECT_TRUE(char_range_rects(text.boxes, Ranges{{5, 5}, {7, 3}}).empty());
  EXPECT_EQ(char_range_rects(text.boxes, Ranges{{7, 99}}), (std::vector<Rect>{{10, 34, 36, 10}}));
  // From the start of one line into the next: the next line's first box lies
  // under the first line's rectangle, so both lines make one rectangle.
  EXPECT_EQ(char_range_rects(text.boxes, Ranges{{0, 9}}), (std::vector<Rect>{{10, 20, 36, 24}}));
  // From the end of a line: the next line's box is outside it, two rectangles.
  EXPECT_EQ(char_range_rects(text.boxes, Ranges{{5, 9}}).size(), 2u);
  // Stacked characters of vertical text, gaps below their width: one column.
  std::vector<Rect> column = {{50, 10, 10, 10}, {50, 24, 10, 10}, {50, 38, 10, 10}};
  EXPECT_EQ(char_range_rects(column, Ranges{{0, 3}}), (std::vector<Rect>{{50, 10, 10, 38}}));
  // Every rectangle is finite, so that the marks made of them are taken
  // back: a box beyond the float range is left out, and boxes at the ends of
  // the range are not joined into a rectangle wider than it.
  constexpr float kHuge = 3e38f;
  const std::vector<Rect> far = {{10, 20, 6, 10}, {10, 20, std::numeric_limits<float>::infinity(), 10},
                                 {-kHuge, 20, 6, 10}, {kHuge, 20, 6, 10}};
  EXPECT_EQ(char_range_rects(far, Ranges{{0, 4}}),
            (std::vector<Rect>{{-kHuge, 20, kHuge + 16, 10}, {kHuge, 20, 6, 10}}));
}

TEST(RedactionFind, LuhnCheck) {
  EXPECT_TRUE(luhn_valid("4111111111111111"));
  EXPECT_TRUE(luhn_valid("79927398713"));
  EXPECT_FALSE(luhn_valid("4111111111111112"));
}

}  // namespace
