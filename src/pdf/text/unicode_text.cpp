/*
 * Classifies, lower-cases and converts Unicode characters, deciding ASCII by direct comparison and
 * leaving the rest to ICU's character data. Conversion reports no errors: ill-formed UTF-8 and
 * values that are not Unicode scalar values come out as kReplacementChar.
 */
#include "pdf/text/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

bool is_white_space(char32_t c) {
  // Other control characters, such as 0x00 and 0x7F, do not count as white space here.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  // The number categories add characters that are not alphabetic, among them superscripts and
  // fractions such as U+00B2 and U+00BD.
  const int8_t category = u_charType(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

// One character in gives one character out, so lower-casing keeps a text's length: U+0130 becomes
// a plain "i", without the combining dot of its full mapping.
char32_t lower_case_first(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  // The simple mapping is the first character of the full one for every
  // character whose full mapping does not depend on language or context.
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// Empty text counts as blank too.
bool is_blank(std::u32string_view text) {
  for (char32_t c : text) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past what it read, ill-formed bytes included, for which it sets c negative;
    // the loop therefore advances on each pass.
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? kReplacementChar : static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (!is_scalar_value(c)) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // The top 4 bits go first, then two groups of 6: U+20AC gives E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}
