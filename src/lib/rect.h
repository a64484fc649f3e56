#pragma once
// Rectangles exchanged with the interface, in view space (points at scale 1,
// origin at the top left of the page as displayed, y growing downwards).
// Rect is what the back end sends; Area is what the interface sends back.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return !(w > 0) || !(h > 0); }
  bool operator==(const Rect&) const = default;
};

using Area = Rect;

// {"x":..,"y":..,"w":..,"h":..}: shortest float texts, non-finite as null.
Json write_rect_json(const Rect& rect);
Json write_rect_list_json(const std::vector<Rect>& rects);

// Reads one rectangle, an object with x, y, w, h (other keys ignored) or an
// array of four numbers, each saturated to a float. Errors name type_name
// for a value of the wrong type and length_expected for an array of another
// length.
std::expected<Rect, std::string> read_rect_json(const Json& value, std::string_view type_name,
                                               std::string_view length_expected);

// Reads an array of areas, each an object with x, y, w, h exactly once
// (other keys ignored) or an array of four numbers. The error text names what
// was missing, repeated, of the wrong length or of the wrong type.
std::expected<std::vector<Area>, std::string> read_area_list(const Json& value);
