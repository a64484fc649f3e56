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

// The largest magnitude a coordinate or size sent by a caller may have: far
// beyond any page (PDF pages end at 14,400 points), and small enough that
// every number made from it is an ordinary number in a PDF file. Readers
// saturate JSON numbers beyond the float range to the largest float, which
// this refuses as well.
inline constexpr float kMaxPageCoordinate = 1'000'000.0f;

// Finite and at most kMaxPageCoordinate in magnitude.
bool is_page_coordinate(float value);

// Each of the four numbers is a page coordinate (sizes of any sign).
template <class R>
bool is_page_rect(const R& rect) {
  return is_page_coordinate(rect.x) && is_page_coordinate(rect.y) && is_page_coordinate(rect.w) &&
         is_page_coordinate(rect.h);
}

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
// (other keys ignored) or an array of four numbers, each a page coordinate.
// The error text names what was missing, repeated, of the wrong length, of
// the wrong type or beyond any page.
std::expected<std::vector<Area>, std::string> read_area_list(const Json& value);

// The same without the bound: areas wherever they lie (numbers beyond the
// float range saturate), for a command that holds them within limits of its
// own.
std::expected<std::vector<Area>, std::string> read_unbounded_area_list(const Json& value);
