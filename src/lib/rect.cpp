/*
 * Converts rectangles to and from JSON. read_rect_json reads one rectangle in either accepted
 * form, read_unbounded_area_list applies it to each element of an array, and read_area_list adds
 * the coordinate limit on top. A list read stops at the first bad element and returns its error,
 * never a partial list.
 */
#include "lib/rect.h"

#include <array>
#include <cmath>

bool is_page_coordinate(float value) { return std::isfinite(value) && std::fabs(value) <= kMaxPageCoordinate; }

Json write_rect_json(const Rect& rect) {
  Json json = Json::object();
  json["x"] = json_f32(rect.x);
  json["y"] = json_f32(rect.y);
  json["w"] = json_f32(rect.w);
  json["h"] = json_f32(rect.h);
  return json;
}

Json write_rect_list_json(const std::vector<Rect>& rects) {
  Json list = Json::array();
  for (const Rect& rect : rects) list.push_back(write_rect_json(rect));
  return list;
}

std::expected<Rect, std::string> read_rect_json(const Json& value, std::string_view type_name,
                                               std::string_view length_expected) {
  std::array<float, 4> values{};
  if (value.is_array()) {
    if (value.size() != 4) {
      return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected " +
                             std::string(length_expected));
    }
    for (size_t i = 0; i < 4; ++i) {
      // A null is refused as an invalid type, so a non-finite number written by write_rect_json
      // does not read back.
      auto number = json_to<float>(value[i]);
      if (!number) return std::unexpected(number.error());
      values[i] = *number;
    }
    return Rect{values[0], values[1], values[2], values[3]};
  }
  if (!value.is_object()) return std::unexpected(invalid_type(value, std::string(type_name)));
  // A repeated key was refused when the argument holding it was read.
  static constexpr std::array<const char*, 4> keys{"x", "y", "w", "h"};
  // Fields are checked in this order, so {"x":1,"w":2} reports `y` as missing although `h` is
  // missing too.
  for (size_t i = 0; i < keys.size(); ++i) {
    auto found = value.find(keys[i]);
    if (found == value.end()) return std::unexpected(std::string("missing field `") + keys[i] + "`");
    auto number = json_to<float>(*found);
    if (!number) return std::unexpected(number.error());
    values[i] = *number;
  }
  return Rect{values[0], values[1], values[2], values[3]};
}

std::expected<std::vector<Area>, std::string> read_unbounded_area_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<Area> areas;
  areas.reserve(value.size());
  for (const Json& element : value) {
    auto area = read_rect_json(element, "struct Area", "4 elements");
    if (!area) return std::unexpected(area.error());
    areas.push_back(*area);
  }
  return areas;
}

std::expected<std::vector<Area>, std::string> read_area_list(const Json& value) {
  auto areas = read_unbounded_area_list(value);
  if (!areas) return areas;
  for (size_t i = 0; i < areas->size(); ++i) {
    // Checked after saturation: 1e50 has become the largest float by now and is refused, as is
    // 2000000. Exactly 1000000 passes.
    if (!is_page_rect((*areas)[i])) {
      // Areas and elements correspond one to one, so value[i] is the source of area i and the
      // message shows the number as sent, not the saturated float.
      return std::unexpected("invalid value: " + value[i].dump() + ", expected a rectangle within " +
                             std::to_string(static_cast<int>(kMaxPageCoordinate)) + " points");
    }
  }
  return areas;
}
