/*
 * Checks, repairs and space-normalises UTF-8 in loops of one shape: U8_NEXT decodes the sequence
 * at offset, moves past it and gives a negative value when it is ill-formed. White space is looked
 * up by a direct ICU call.
 */
#include "lib/utf8_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

bool is_valid_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  if (static_cast<size_t>(length) != bytes.size()) return false;  // beyond what ICU indexes
  int32_t offset = 0;
  while (offset < length) {
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  std::string text;
  text.reserve(bytes.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    // One U+FFFD stands for each sequence that U8_NEXT rejects; well-formed bytes are copied
    // unchanged from start to offset.
    if (c < 0) text += "\xEF\xBF\xBD";
    else text.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
  }
  return text;
}

std::string collapse_white_space(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::string collapsed;
  bool pending_blank = false;
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      // Only noted here, so a run of blanks becomes one and a trailing run none; before the first
      // word collapsed is still empty and nothing is noted.
      pending_blank = !collapsed.empty();
      continue;
    }
    if (pending_blank) collapsed += ' ';
    pending_blank = false;
    collapsed.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
  }
  return collapsed;
}
