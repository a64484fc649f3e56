#include "lib/rect.h"

#include <array>

#include "lib/rounding.h"

namespace {

std::expected<float, std::string> read_coordinate(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f32"));
  return saturate_to_f32(value.get<double>());
}

std::expected<Area, std::string> read_area(const Json& element) {
  std::array<float, 4> values{};
  if (element.is_array()) {
    if (element.size() != 4) {
      return std::unexpected("invalid length " + std::to_string(element.size()) +
                             ", expected 4 elements");
    }
    for (size_t i = 0; i < 4; ++i) {
      auto number = read_coordinate(element[i]);
      if (!number) return std::unexpected(number.error());
      values[i] = *number;
    }
    return Area{values[0], values[1], values[2], values[3]};
  }
  if (!element.is_object()) return std::unexpected(invalid_type(element, "struct Area"));
  // A repeated key was refused when the argument holding it was read.
  static constexpr std::array<const char*, 4> keys{"x", "y", "w", "h"};
  for (size_t i = 0; i < keys.size(); ++i) {
    auto found = element.find(keys[i]);
    if (found == element.end()) return std::unexpected(std::string("missing field `") + keys[i] + "`");
    auto number = read_coordinate(*found);
    if (!number) return std::unexpected(number.error());
    values[i] = *number;
  }
  return Area{values[0], values[1], values[2], values[3]};
}

}  // namespace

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

std::expected<std::vector<Area>, std::string> read_area_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<Area> areas;
  areas.reserve(value.size());
  for (const Json& element : value) {
    auto area = read_area(element);
    if (!area) return std::unexpected(area.error());
    areas.push_back(*area);
  }
  return areas;
}
