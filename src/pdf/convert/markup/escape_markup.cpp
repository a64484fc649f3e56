/*
 * Decodes the text and rebuilds it one code point at a time, so the filter judges whole characters
 * and not single UTF-8 bytes.
 */
#include "pdf/convert/markup/escape_markup.h"

#include "lib/unicode_text.h"

std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char32_t c : decode_utf8(text)) {
    switch (c) {
      case U'&': escaped += "&amp;"; continue;
      case U'<': escaped += "&lt;"; continue;
      case U'>': escaped += "&gt;"; continue;
      case U'"': escaped += "&quot;"; continue;
      case U'\t':
      case U'\n':
      case U'\r': escaped += static_cast<char>(c); continue;
      default: break;
    }
    // Tab, line feed and carriage return have already been copied by the switch and do not reach
    // this test.
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) continue;
    append_utf8(escaped, c);
  }
  return escaped;
}
