#include "pdf/objects/text_string.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One character of UTF-8 at bytes[at]; advances at past it. An invalid
// sequence (bad lead byte, truncated, overlong, surrogate, beyond U+10FFFF)
// gives U+FFFD and skips the bytes of its longest valid prefix, at least one.
char32_t next_utf8(std::string_view bytes, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  size_t length = 0;
  char32_t c = 0;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++at;
    return kReplacement;
  }
  ++at;
  for (size_t i = 1; i < length; ++i) {
    if (at >= bytes.size()) return kReplacement;
    const uint8_t next = byte(at);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return kReplacement;
    c = (c << 6) | (next & 0x3F);
    ++at;
  }
  return c;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) append_utf8(out, next_utf8(bytes, at));
  return out;
}

std::string decode_text_string(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  std::string out;
  if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    std::u16string units;
    for (size_t i = 2; i < bytes.size(); i += 2) {
      const uint8_t low = i + 1 < bytes.size() ? byte(i + 1) : 0;
      units += static_cast<char16_t>((byte(i) << 8) | low);
    }
    for (size_t i = 0; i < units.size();) {
      const char16_t unit = units[i++];
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i++] - 0xDC00));
        } else {
          append_utf8(out, kReplacement);  // the next unit is read on its own
        }
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, kReplacement);
      } else {
        append_utf8(out, unit);
      }
    }
    return out;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    return utf8_lossy(bytes.substr(3));
  }
  for (size_t i = 0; i < bytes.size(); ++i) append_utf8(out, byte(i));
  return out;
}

std::string encode_text_string(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return std::string(text);
  std::string out = "\xFE\xFF";
  const auto put = [&](char32_t unit) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  };
  for (size_t at = 0; at < text.size();) {
    const char32_t c = next_utf8(text, at);
    if (c >= 0x10000) {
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
