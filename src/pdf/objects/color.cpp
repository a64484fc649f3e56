/*
 * Converts PDF colour components to "#rrggbb" text and such text back to components. Both
 * directions answer none for input of the wrong shape, while component values out of range are
 * clamped.
 */
#include "pdf/objects/color.h"

#include <algorithm>
#include <cmath>

namespace {

int channel_byte(float value) {
  // Clamping would let NaN through, and converting NaN to an int is undefined. For ordinary
  // values, 0.5 gives 127.5 and rounds to 128.
  if (std::isnan(value)) return 0;
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  return std::clamp(static_cast<int>(std::round(clamped * 255.0f)), 0, 255);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::string> color_array_to_hex(std::span<const float> c) {
  float red, green, blue;
  switch (c.size()) {
    case 1: red = green = blue = c[0]; break;
    case 3: red = c[0], green = c[1], blue = c[2]; break;
    case 4:
      // Cyan 0, magenta 1, yellow 1, black 0 gives 1, 0, 0, which is "#ff0000".
      red = (1 - c[0]) * (1 - c[3]);
      green = (1 - c[1]) * (1 - c[3]);
      blue = (1 - c[2]) * (1 - c[3]);
      break;
    default: return std::nullopt;
  }
  // Exactly "#", six digits and the terminator; channel_byte's range of 0 to 255 keeps each
  // channel to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", channel_byte(red), channel_byte(green), channel_byte(blue));
  return std::string(text);
}

std::optional<RgbColor> parse_hex_color(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // The short form "#fff" leaves three digits and is refused.
  if (text.size() != 6) return std::nullopt;
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "1a" is 1 * 16 + 10 = 26, stored as 26 / 255, about 0.102.
    channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return RgbColor{channels[0], channels[1], channels[2]};
}
