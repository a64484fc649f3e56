#pragma once
// Colours between the interface ("#rrggbb", lower-case digits) and PDF
// colour components (0..1).

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct RgbColor {
  float r = 0, g = 0, b = 0;
  bool operator==(const RgbColor&) const = default;
};

// One component is grey, three RGB, four CMYK (red = (1 - c)(1 - k) and so
// on); each channel clamped to 0..1, times 255, rounded half away from zero
// (NaN gives 0). Any other count gives none.
std::optional<std::string> color_array_to_hex(std::span<const float> components);

// White space trimmed, every leading "#" dropped, then exactly six
// hexadecimal digits (either case); anything else gives none.
std::optional<RgbColor> parse_hex_color(std::string_view text);
