#pragma once
// The JSON input records of the content commands and the colour and text
// helpers of the edit commands.
//
// Each record is read from an object with the keys below (other keys are
// ignored; a repeated key was already refused by the JSON parser) or from an
// array holding exactly the values in the order given. Failures are the
// reader's texts ("missing field `x`", "invalid length 3, expected struct
// InRect with 4 elements", "invalid type: string \"a\", expected f32"),
// which the command reports as an argument error.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/fonts/font_family.h"

// A rectangle in view space: x, y, w, h.
struct InRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const InRect&) const = default;
};

// rect, uri (optional), targetPage (optional page index). Neither target is
// required here: the command decides.
struct NewLink {
  InRect rect;
  std::optional<std::string> uri;
  std::optional<uint32_t> target_page;
  bool operator==(const NewLink&) const = default;
};

// text, size (optional), color (optional).
struct TextChange {
  std::string text;
  std::optional<float> size;
  std::optional<std::string> color;
  bool operator==(const TextChange&) const = default;
};

// x, y (view space), text, font ("sans" when absent or null), size, color.
struct NewText {
  float x = 0, y = 0;
  std::string text;
  FontFamily font = FontFamily::sans;
  float size = 0;
  std::string color;
  bool operator==(const NewText&) const = default;
};

template <> std::expected<InRect, std::string> json_to<InRect>(const Json& value);
template <> std::expected<NewLink, std::string> json_to<NewLink>(const Json& value);
template <> std::expected<TextChange, std::string> json_to<TextChange>(const Json& value);
template <> std::expected<NewText, std::string> json_to<NewText>(const Json& value);

struct RgbaBytes {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const RgbaBytes&) const = default;
};

// A colour text read as parse_hex_color reads it, each component x 255
// rounded half away from zero, alpha 255; else "INVALID_COLOR".
Result<RgbaBytes> parse_color_rgba(std::string_view text);

// Whether every character of new_text that is not white space is among
// characters (an empty set fails at the first such character); a text of
// white space only gives true. new_text is UTF-8.
bool chars_already_present(std::string_view new_text, const std::set<char32_t>& characters);
