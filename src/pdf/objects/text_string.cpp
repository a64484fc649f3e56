/*
 * Converts between the bytes of PDF strings and UTF-8, choosing the decoding by the mark at the
 * start. The two readers differ for unmarked bytes: decode_text_string takes them as Latin-1,
 * string_object_text as PDFDocEncoding. Byte 0x80 is U+0080 in the first and a bullet in the
 * second.
 */
#include "pdf/objects/text_string.h"

#include <cstdint>

#include "lib/unicode_text.h"

std::string decode_text_string(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  std::string out;
  if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    std::u16string units;
    for (size_t i = 2; i < bytes.size(); i += 2) {
      // FE FF 00 41 42 gives the units 0041 and 4200.
      const uint8_t low = i + 1 < bytes.size() ? byte(i + 1) : 0;
      units += static_cast<char16_t>((byte(i) << 8) | low);
    }
    for (size_t i = 0; i < units.size();) {
      const char16_t unit = units[i++];
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the low unit is consumed
          // here too.
          append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i++] - 0xDC00));
        } else {
          append_utf8(out, kReplacementChar);  // the next unit is read on its own
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, kReplacementChar);
      } else {
        append_utf8(out, unit);
      }
    }
    return out;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    return lossy_utf8(bytes.substr(3));
  }
  for (size_t i = 0; i < bytes.size(); ++i) append_utf8(out, byte(i));
  return out;
}

std::string encode_text_string(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  // Empty text also leaves here, as an empty string without a mark.
  if (ascii) return std::string(text);
  std::string out = "\xFE\xFF";
  const auto put = [&](char32_t unit) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  };
  for (const char32_t c : decode_utf8(text)) {
    if (c >= 0x10000) {
      // The reverse of the decoding: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
      // D83D and lower ten bits 0x200 give DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

QPDFObjectHandle pdf_text_string(std::string_view text) {
  return QPDFObjectHandle::newString(encode_text_string(text));
}

std::string string_object_text(QPDFObjectHandle value) {
  if (!value.isString()) return {};
  const std::string bytes = value.getStringValue();
  // Marked strings go to this module's own decoder, so that broken sequences become U+FFFD in the
  // same way for both readers.
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF")) return decode_text_string(bytes);
  return value.getUTF8Value();
}
