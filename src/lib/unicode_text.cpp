/*
 * Converts between UTF-16LE, UTF-8 and code points, trims and collapses white space, and answers
 * questions about single characters. The UTF-8 loops share one idiom: U8_NEXT decodes at an
 * int32_t offset, moves it past the sequence and gives a negative code point for ill-formed bytes.
 * Those macros come from headers, while property lookups go through the function table that
 * icu_api() returns. The public char32_t property functions answer ASCII themselves, so they reach
 * that table only from 0x80 up.
 */
#include "lib/unicode_text.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "lib/icu_library.h"

std::optional<std::string> utf16le_to_utf8(std::span<const uint8_t> bytes) {
  // An odd count would leave half a unit at the end. Empty input passes and gives an empty string,
  // not none.
  if (bytes.size() % 2 != 0) return std::nullopt;
  const size_t units = bytes.size() / 2;
  auto unit_at = [&](size_t i) -> uint16_t {
    // The low byte comes first, so the bytes 3D D8 read as 0xD83D.
    return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  // Trailing NULs are dropped before decoding; a NUL inside the text stays.
  size_t end = units;
  while (end > 0 && unit_at(end - 1) == 0) --end;

  std::string out;
  out.reserve(end);
  for (size_t i = 0; i < end; ++i) {
    UChar32 code_point = unit_at(i);
    if (U16_IS_LEAD(code_point)) {
      // The bound is end, not units: a lead surrogate followed only by dropped NULs counts as
      // unpaired.
      if (i + 1 >= end || !U16_IS_TRAIL(unit_at(i + 1))) return std::nullopt;
      // The units 0xD83D 0xDE00 combine to U+1F600; the extra step of i below skips the trail
      // unit.
      code_point = U16_GET_SUPPLEMENTARY(code_point, unit_at(i + 1));
      ++i;
    } else if (U16_IS_TRAIL(code_point)) {
      return std::nullopt;
    }
    char encoded[U8_MAX_LENGTH];
    int32_t length = 0;
    // The unsafe macro checks neither the buffer nor the value. It may be used because surrogates
    // were paired or refused above, so at most four bytes are written.
    U8_APPEND_UNSAFE(encoded, length, code_point);
    out.append(encoded, static_cast<size_t>(length));
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // The macros index with int32_t, so a size that changes in the cast is refused instead of being
  // read in part.
  if (static_cast<size_t>(length) != text.size()) return false;
  int32_t i = 0;
  while (i < length) {
    UChar32 code_point = 0;
    U8_NEXT(data, i, length, code_point);
    if (code_point < 0) return false;
  }
  return true;
}

namespace {

// The code point that ends at end, and where it starts; a negative code
// point for bytes that are not well-formed UTF-8. (ICU's backward macro
// calls into the library itself, which is loaded only on demand.)
UChar32 code_point_before(const uint8_t* data, int32_t end, int32_t& start) {
  // Steps back over at most three continuation bytes, then decodes forwards. For E2 82 AC start
  // goes from 2 to 0 and the decode ends at 3.
  start = end - 1;
  while (start > 0 && end - start < 4 && (data[start] & 0xC0) == 0x80) --start;
  int32_t next = start;
  UChar32 code_point = 0;
  U8_NEXT(data, next, end, code_point);
  // The forward decode must end exactly at end. In 41 80 it starts at 41 and stops one byte early,
  // so the stray 80 is reported as ill-formed.
  if (next != end) {
    start = end - 1;
    return -1;
  }
  return code_point;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  const IcuApi& icu = icu_api();
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 code_point = 0;
    U8_NEXT(data, next, length, code_point);
    // Ill-formed bytes stop the trim and stay in the text, as they do in the backward loop.
    if (code_point < 0 || !icu.is_u_white_space(code_point)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    // Passing data + begin keeps the backward step out of the part already trimmed. The position
    // comes back relative to begin, which is added again below.
    const UChar32 code_point = code_point_before(data + begin, end - begin, previous);
    previous += begin;
    if (code_point < 0 || !icu.is_u_white_space(code_point)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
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
    // The literal is U+FFFD in UTF-8. The offset has moved even for a bad sequence, so the loop
    // still ends.
    if (c < 0) text += "\xEF\xBF\xBD";
    else text.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
  }
  return text;
}

std::string collapse_white_space(std::string_view text) {
  const IcuApi& icu = icu_api();
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::string collapsed;
  bool pending_blank = false;
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(data, offset, length, c);
    if (c >= 0 && icu.is_u_white_space(c)) {
      // A blank is only remembered here and written when the next visible character arrives.
      // Leading space finds collapsed empty and trailing space is never written: " a \n b " gives
      // "a b".
      pending_blank = !collapsed.empty();
      continue;
    }
    if (pending_blank) collapsed += ' ';
    pending_blank = false;
    collapsed.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
  }
  return collapsed;
}


namespace {

bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return icu_api().has_binary_property(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  const IcuApi& icu = icu_api();
  const auto code = static_cast<UChar32>(c);
  // Letters end here; the category test below adds numeric characters that are not Alphabetic.
  if (icu.has_binary_property(code, UCHAR_ALPHABETIC)) return true;
  const int8_t category = icu.char_type(code);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

char32_t lower_case_first(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  // The simple mapping is the first character of the full one for every
  // character whose full mapping does not depend on language or context.
  return static_cast<char32_t>(icu_api().to_lower(static_cast<UChar32>(c)));
}

bool is_lower_case(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return icu_api().is_lower(static_cast<UChar32>(c));
}

StrongDirection strong_direction(char32_t c) {
  if (c < 0x80) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter ? StrongDirection::left_to_right : StrongDirection::none;
  }
  // Surrogates and values above U+10FFFF are sorted out before the cast and the lookup.
  if (!is_scalar_value(c)) return StrongDirection::none;
  switch (icu_api().char_direction(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return StrongDirection::left_to_right;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return StrongDirection::right_to_left;
    default:
      return StrongDirection::none;
  }
}

bool is_blank(std::u32string_view text) {
  for (char32_t c : text) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound, since each character or ill-formed sequence uses at least
  // one byte.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? kReplacementChar : static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Replacing first means the branches below see scalar values only, so no surrogate is encoded.
  if (!is_scalar_value(c)) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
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

void append_utf16(std::u16string& out, char32_t c) {
  if (c > 0xFFFF) {
    // U+1F600 leaves v = 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give
    // 0xDE00.
    const char32_t v = c - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}
