// The Unicode text helpers, whose character properties come from ICU
// loaded on first use.

#include <gtest/gtest.h>

#include <string>

#include "lib/unicode_text.h"

namespace {

TEST(UnicodeTextTest, TrimsWhiteSpaceOfEveryScriptAtBothEnds) {
  // The two malformed cases fix what happens to broken UTF-8: bytes that do not form a character
  // count as no white space, so trimming stops at them and leaves them in place.
  struct Case {
    const char* name;
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"ascii", "  a b \t\n", "a b"},
      {"no-break and ideographic spaces", "\xC2\xA0" "x\xE3\x80\x80", "x"},
      {"line separator after a 4-byte letter", "\xF0\x9D\x90\x80\xE2\x80\xA8", "\xF0\x9D\x90\x80"},
      {"only white space", "\xE2\x80\x83 \xC2\xA0", ""},
      {"a cut sequence at the end stays", "a \xE3\x80", "a \xE3\x80"},
      {"a stray continuation byte stays", "\x80 ", "\x80"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.name;
}

TEST(UnicodeTextTest, CharacterPropertiesBeyondAscii) {
  EXPECT_TRUE(is_white_space(U'\u2003'));
  EXPECT_FALSE(is_white_space(U'\u00E9'));
  EXPECT_TRUE(is_word_char(U'\u00E9'));
  EXPECT_TRUE(is_word_char(U'\u0663'));  // Arabic-Indic digit three
  EXPECT_FALSE(is_word_char(U'\u2014'));
  EXPECT_EQ(lower_case_first(U'\u00C9'), U'\u00E9');
  // The full lower case of U+0130 is i followed by a combining dot; the function gives the first
  // character alone.
  EXPECT_EQ(lower_case_first(U'\u0130'), U'i');
  EXPECT_TRUE(is_lower_case(U'\u00DF'));
  EXPECT_FALSE(is_lower_case(U'\u00C9'));
  // A run of mixed blanks becomes one ASCII space, and the blank at the end disappears altogether.
  EXPECT_EQ(collapse_white_space("a\xE2\x80\x83\xC2\xA0 b "), "a b");
}

}  // namespace
