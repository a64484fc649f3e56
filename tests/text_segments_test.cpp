// Cutting page text into same-line segments, and the plain text of a page.

#include <gtest/gtest.h>

#include <array>

#include "pdf/text/text_segments.h"
#include "lib/unicode_text.h"

namespace {

struct Char {
  char32_t c;
  Rect box;  // empty: no box
  BaselineTurn turn = 0;
};

PageText page_of(const std::vector<Char>& chars) {
  PageText page;
  for (const Char& ch : chars) {
    page.chars.push_back(ch.c);
    page.boxes.push_back(ch.box);
    page.turns.push_back(ch.turn);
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

// Characters 6 wide and 10 high from x along one baseline (x falling for a
// negative step, as right-to-left text runs); U' ' is a generated blank
// without a box.
std::vector<Char> run_of(std::u32string_view text, float x, float step = 6) {
  std::vector<Char> chars;
  for (char32_t c : text) {
    chars.push_back({c, c == U' ' ? Rect{} : Rect{step < 0 ? x + step : x, 0, 6, 10}});
    if (c != U' ') x += step;
  }
  return chars;
}

std::vector<Char> joined(std::initializer_list<std::vector<Char>> parts) {
  std::vector<Char> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// "Hello" along a baseline turned by turn quarter turns: boxes 10 across
// the baseline and 6 along it, running down, left or up from (100, 100).
std::vector<Char> turned_hello(BaselineTurn turn) {
  std::vector<Char> chars;
  float along = 0;
  for (char32_t c : std::u32string_view(U"Hello")) {
    const Rect boxes[] = {{100 + along, 100, 6, 10}, {100, 100 + along, 10, 6}, {94 - along, 100, 6, 10},
                          {100, 94 - along, 10, 6}};
    chars.push_back({c, boxes[turn], turn});
    along += 6;
  }
  return chars;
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

// The characters of one glyph share its box; right-to-left text runs
// leftwards, with numbers and Latin words in it rightwards; a turned page's
// lines run down, left or up. Each stays one segment per line.
TEST(TextSegments, WordsStayWholeWhateverWayTheLineRuns) {
  struct Case {
    const char* name;
    std::vector<Char> chars;
    std::string segments;
  };
  const std::vector<Case> cases = {
      {"ligature letters share the glyph's box",
       {{U'o', {0, 0, 6, 10}}, {U'f', {6, 0, 12, 10}}, {U'f', {6, 0, 12, 10}}, {U'i', {6, 0, 12, 10}},
        {U'c', {18, 0, 5, 10}}, {U'e', {23, 0, 6, 10}}},
       "[office@0]"},
      {"a Hebrew line runs leftwards", run_of(U"שלום עולם", 200, -6),
       "[שלום עולם@0]"},
      // Right to left: a number, then an eight-letter Latin word (wider than
      // the three heights a step may span) read from its left end.
      {"a number and a Latin word inside a Hebrew line",
       joined({run_of(U"מספר ", 200, -6), {{U'2', {146, 0, 6, 10}}},
               run_of(U"024 ", 152), run_of(U"Quorvane ", 92), run_of(U"שלום", 86, -6)}),
       "[מספר 2024 Quorvane שלום@0]"},
      {"a Hebrew word inside a Latin line",
       joined({run_of(U"see ", 0), run_of(U"שלומות ", 60, -6), run_of(U"here", 60)}),
       "[see שלומות here@0]"},
      {"right-to-left columns on one baseline stay apart",
       joined({run_of(U"אב", 312, -6), run_of(U"גד", 112, -6)}),
       "[אב@0][גד@2]"},
      {"Latin text that steps back stays apart", joined({run_of(U"abc", 0), run_of(U"xyz", -40)}),
       "[abc@0][xyz@3]"},
      {"upright", turned_hello(0), "[Hello@0]"},
      {"turned a quarter", turned_hello(1), "[Hello@0]"},
      {"turned a half", turned_hello(2), "[Hello@0]"},
      {"turned three quarters", turned_hello(3), "[Hello@0]"},
      {"two turned lines", joined({turned_hello(1), {{U'\n', {}}}, {{U'x', {85, 100, 10, 6}, 1}}}),
       "[Hello@0 eol][x@6]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(page_text_segments(page_of(c.chars))), c.segments) << c.name;
  }
}

TEST(TextSegments, TurnedSegmentsKeepViewSpaceBoxesAndSayTheirTurn) {
  for (const BaselineTurn turn : std::array<BaselineTurn, 4>{0, 1, 2, 3}) {
    const auto segments = page_text_segments(page_of(turned_hello(turn)));
    ASSERT_EQ(segments.size(), 1u) << int{turn};
    EXPECT_EQ(segments[0].rect, (turn % 2 ? Rect{100, turn == 1 ? 100.0f : 70.0f, 10, 30}
                                          : Rect{turn == 0 ? 100.0f : 70.0f, 100, 30, 10}))
        << int{turn};
    const Json json = page_segments_json(0, segments)["segments"][0];
    EXPECT_EQ(json.contains("rotation"), turn != 0);
    EXPECT_EQ(json.value("rotation", 0), 90 * turn);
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
