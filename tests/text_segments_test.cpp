// Cutting page text into same-line segments, and the plain text of a page.

#include <gtest/gtest.h>

#include "pdf/text/text_segments.h"
#include "lib/unicode_text.h"

namespace {

struct Char {
  char32_t c;
  Rect box;  // empty: no box
};

PageText page_of(const std::vector<Char>& chars) {
  PageText page;
  for (const Char& ch : chars) {
    page.chars.push_back(ch.c);
    page.boxes.push_back(ch.box);
  }
  return page;
}

std::string describe(const std::vector<TextSegment>& segments) {
  std::string out;
  for (const TextSegment& s : segments) {
    out += "[" + encode_utf8(s.text) + "@" + std::to_string(s.start) + (s.eol ? " eol" : "") + "]";
  }
  return out;
}

}  // namespace

TEST(TextSegments, JoinRulesAtTheirLimits) {
  // Second character: 10 high like the first unless stated; the first
  // character's box is (0, 0, 10, 10).
  struct Case {
    const char* name;
    Rect second;
    std::string segments;
  };
  const std::vector<Case> cases = {
      {"adjacent", {10, 0, 10, 10}, "[ab@0]"},
      {"overlap exactly half", {10, 5, 10, 10}, "[ab@0]"},
      {"overlap under half", {10, 5.01f, 10, 10}, "[a@0][b@1]"},
      {"smaller box fully inside", {10, 2, 10, 4}, "[ab@0]"},
      {"gap just under 3 x height", {39.99f, 0, 10, 10}, "[ab@0]"},
      {"gap exactly 3 x height", {40, 0, 10, 10}, "[a@0][b@1]"},
      {"gap uses the taller box", {49.9f, 0, 10, 14}, "[ab@0]"},
      {"back-step just under half", {5.01f, 0, 10, 10}, "[ab@0]"},
      {"back-step exactly half", {5, 0, 10, 10}, "[a@0][b@1]"},
  };
  for (const Case& c : cases) {
    const auto segments = page_text_segments(page_of({{U'a', {0, 0, 10, 10}}, {U'b', c.second}}));
    EXPECT_EQ(describe(segments), c.segments) << c.name;
  }
}

TEST(TextSegments, LineBreaksBlankRunsAndBoxlessCharacters) {
  const Rect no_box{};
  const PageText page = page_of({
      {U' ', no_box},  // generated before the first box: in no segment
      {U'a', {0, 0, 10, 10}},
      {U'b', {10, 0, 10, 10}},
      {U' ', no_box},  // generated inside the run: kept in its text
      {U'c', {30, 0, 10, 10}},
      {U'\r', no_box},  // ends "ab c" with eol
      {U'\n', no_box},  // marks the same segment again
      {U'd', {100, 40, 10, 10}},
      {U' ', {200, 40, 5, 10}},  // a run of boxed blanks, dropped...
      {U'\u00A0', {205, 40, 5, 10}},
      {U'\n', no_box},  // ...so the break marks "d"
      {U'\n', no_box},
      {U'e', {0, 60, 10, 10}},
  });
  const auto segments = page_text_segments(page);
  EXPECT_EQ(describe(segments), "[ab c@1 eol][d@7 eol][e@12]");
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].rect, (Rect{0, 0, 40, 10}));

  const Json json = page_segments_json(7, segments);
  EXPECT_EQ(json["page"], 7);
  EXPECT_EQ(json["segments"][0].dump(),
            R"({"text":"ab c","x":0,"y":0,"w":40,"h":10,"start":1,"eol":true})");
}

TEST(PlainText, DropsCarriageReturnsOnly) {
  const PageText page = page_of({{U'a', {}}, {U'\r', {}}, {U'\n', {}}, {U' ', {}}, {U'\u00E9', {}},
                                 {U'\U0001F600', {}}, {kReplacementChar, {}}});
  EXPECT_EQ(page_plain_text(page), "a\n \xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(page_plain_text(PageText{}), "");
  EXPECT_TRUE(page_text_segments(PageText{}).empty());
}
