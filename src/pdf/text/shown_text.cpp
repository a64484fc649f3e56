/*
 * Turns page characters into displayed ones, one for one, so lengths and indices hold, and tells
 * when a line-end hyphen falls away.
 */
#include "pdf/text/shown_text.h"

#include "lib/unicode_text.h"

namespace {

// A letter with a lower-case form of its own.
bool is_capital(char32_t c) { return lower_case_first(c) != c; }

}  // namespace

bool is_line_end_hyphen(char32_t c) { return c == 0x0002 || c == 0xFFFE; }

bool hyphen_only_breaks_word(char32_t before, char32_t after) {
  return is_lower_case(after) || (is_capital(before) && is_capital(after));
}

char32_t shown_char(char32_t c) {
  // Comes first because U+0002 is also below 0x20 and would become a space.
  if (is_line_end_hyphen(c)) return U'-';
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return U' ';
  return c;
}

std::u32string shown_text(std::u32string_view chars) {
  std::u32string out(chars);
  for (char32_t& c : out) c = shown_char(c);
  return out;
}
