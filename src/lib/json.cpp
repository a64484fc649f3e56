#include "lib/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

struct DuplicateKey {
  std::string key;
};

template <class T>
std::expected<T, std::string> read_unsigned(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > std::numeric_limits<T>::max()) return std::unexpected(invalid_value(value, name));
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    // Values built in code (not parsed) hold non-negative numbers as signed.
    const int64_t number = value.get<int64_t>();
    if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<T>::max()) {
      return std::unexpected(invalid_value(value, name));
    }
    return static_cast<T>(number);
  }
  return std::unexpected(invalid_type(value, name));
}

template <class T>
std::expected<T, std::string> read_signed(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value(value, name));
    }
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const int64_t number = value.get<int64_t>();
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
      return std::unexpected(invalid_value(value, name));
    }
    return static_cast<T>(number);
  }
  return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::expected<Json, std::string> parse_json_strict(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  auto on_event = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
          throw DuplicateKey{parsed.get<std::string>()};
        }
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), on_event);
  } catch (const DuplicateKey& duplicate) {
    return std::unexpected("duplicate field `" + duplicate.key + "`");
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

Json json_f32(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double widened = 0;
  std::from_chars(text, written.ptr, widened);
  // The double nearest the shortest float text prints back as that text.
  return widened;
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

template <> std::expected<bool, std::string> json_to<bool>(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

template <> std::expected<std::string, std::string> json_to<std::string>(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

template <> std::expected<uint8_t, std::string> json_to<uint8_t>(const Json& value) {
  return read_unsigned<uint8_t>(value, "u8");
}
template <> std::expected<uint16_t, std::string> json_to<uint16_t>(const Json& value) {
  return read_unsigned<uint16_t>(value, "u16");
}
template <> std::expected<uint32_t, std::string> json_to<uint32_t>(const Json& value) {
  return read_unsigned<uint32_t>(value, "u32");
}
template <> std::expected<uint64_t, std::string> json_to<uint64_t>(const Json& value) {
  return read_unsigned<uint64_t>(value, "u64");
}
template <> std::expected<int32_t, std::string> json_to<int32_t>(const Json& value) {
  return read_signed<int32_t>(value, "i32");
}
template <> std::expected<int64_t, std::string> json_to<int64_t>(const Json& value) {
  return read_signed<int64_t>(value, "i64");
}

template <> std::expected<float, std::string> json_to<float>(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f32"));
  return static_cast<float>(value.get<double>());
}

template <> std::expected<double, std::string> json_to<double>(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

template <> std::expected<Json, std::string> json_to<Json>(const Json& value) { return value; }

template <> std::expected<std::vector<uint32_t>, std::string> json_to<std::vector<uint32_t>>(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<uint32_t> numbers;
  numbers.reserve(value.size());
  for (const Json& element : value) {
    auto number = json_to<uint32_t>(element);
    if (!number) return std::unexpected(std::move(number.error()));
    numbers.push_back(*number);
  }
  return numbers;
}
