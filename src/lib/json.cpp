/*
 * Parses JSON text under a depth limit and reads single values into C++ types, reporting each
 * failure as text. Both parsers share parse_bounded, which follows the library's parse events with
 * a stack of open containers; they differ in what they do about a repeated key. The typed readers
 * check the stored kind of number before its range, so a wrong kind gives an "invalid type" text
 * and a number out of range an "invalid value" text. json_f32 goes the other way, from a float to
 * a JSON number.
 */
#include "lib/json.h"

#include "lib/rounding.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Thrown from inside the parse callback to abandon the parse. Like NestedTooDeep it has no base
// class, so only a handler naming it, or a catch-all, stops it.
struct RepeatedKeyFound {
  std::string key;
};

struct NestedTooDeep {};

// One open object or array while text is parsed.
struct OpenContainer {
  bool is_object = false;
  // The keys seen so far in this object alone; the same key in a nested or neighbouring object is
  // no repetition.
  std::set<std::string> keys;
  std::string current_key;
  // Index of the array element being parsed, which is also the number of elements finished before
  // it.
  uint64_t next_index = 0;
};

// Parses text with a bounded nesting depth, calling on_repeat(path, key) for
// every repeated key; on_repeat may throw to stop the parse.
template <class OnRepeat>
std::expected<Json, std::string> parse_bounded(std::string_view text, OnRepeat on_repeat) {
  std::vector<OpenContainer> open;
  // Called after a value or a closed container, when the top of the stack is the parent. Members
  // of an object have no index, so only arrays count.
  auto element_done = [&] {
    if (!open.empty() && !open.back().is_object) ++open.back().next_index;
  };
  auto path_to_current = [&] {
    std::vector<Json> path;
    path.reserve(open.size());
    // The innermost container is left out, because the path leads to the object holding the key,
    // not to the key. In {"a":[{"b":1,"b":2}]} the stack is object, array, object at the second
    // "b", and the path is "a", 0.
    for (size_t i = 0; i + 1 < open.size(); ++i) {
      if (open[i].is_object) path.emplace_back(open[i].current_key);
      else path.emplace_back(open[i].next_index);
    }
    return path;
  };
  auto on_event = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // Checked before the push: with a limit of 128, the 128th level is accepted and the 129th
        // refused.
        if (open.size() >= static_cast<size_t>(kMaxJsonDepth)) throw NestedTooDeep{};
        open.push_back(OpenContainer{.is_object = event == Json::parse_event_t::object_start});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!open.empty()) open.pop_back();
        // Must follow the pop, so that the index advances in the parent and not in the container
        // that just ended.
        element_done();
        break;
      case Json::parse_event_t::key:
        if (!open.empty()) {
          std::string key = parsed.get<std::string>();
          // Each occurrence after the first is reported, so a key written three times is reported
          // twice.
          if (!open.back().keys.insert(key).second) on_repeat(path_to_current(), key);
          open.back().current_key = std::move(key);
        }
        break;
      case Json::parse_event_t::value:
        element_done();
        break;
    }
    // Returning false would make the library discard the value.
    return true;
  };
  // The parse errors become texts here; an exception of another kind, such as std::bad_alloc,
  // passes on to the caller.
  try {
    return Json::parse(text.begin(), text.end(), on_event);
  } catch (const RepeatedKeyFound& repeated) {
    return std::unexpected("duplicate field `" + repeated.key + "`");
  } catch (const NestedTooDeep&) {
    return std::unexpected("recursion limit exceeded: more than " + std::to_string(kMaxJsonDepth) +
                           " nested arrays or objects");
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

template <class T>
std::expected<T, std::string> read_unsigned(const Json& value, std::string_view name) {
  // This test must come first: is_number_integer also holds for unsigned numbers, and reading one
  // above the int64_t maximum as signed would change its value.
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    // Without this the cast would wrap: 300 read as uint8_t would become 44 instead of failing as
    // "invalid value: integer `300`, expected u8".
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
  // Floating numbers end here even when whole, so 1.0 is an invalid type for an integer reader.
  return std::unexpected(invalid_type(value, name));
}

template <class T>
std::expected<T, std::string> read_signed(const Json& value, std::string_view name) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    // The limit is widened to unsigned so that both sides compare as uint64_t. For int32_t,
    // 3000000000 exceeds 2147483647 and is refused.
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
  // Throwing ends the parse at the first repetition, so the path is not needed.
  return parse_bounded(text, [](const std::vector<Json>&, const std::string& key) {
    throw RepeatedKeyFound{key};
  });
}

std::expected<ParsedJson, std::string> parse_json_noting_repeats(std::string_view text) {
  std::vector<JsonRepeatedKey> repeated;
  auto parsed = parse_bounded(text, [&](std::vector<Json> path, const std::string& key) {
    repeated.push_back(JsonRepeatedKey{std::move(path), key});
  });
  // A failed parse drops the repetitions noted before the failure.
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return ParsedJson{std::move(*parsed), std::move(repeated)};
}

Json json_f32(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  // Without a precision, to_chars picks the shortest text that reads back as the same float, in
  // fixed or exponent form.
  const auto written = std::to_chars(text, text + sizeof text, value);
  const std::string_view shortest(text, static_cast<size_t>(written.ptr - text));
  // A whole number is written without a fraction ("612", not "612.0"); the
  // sign of a negative zero needs the floating form.
  if (shortest.find_first_of(".e") == std::string_view::npos && shortest != "-0") {
    int64_t whole = 0;
    const auto parsed = std::from_chars(shortest.data(), shortest.data() + shortest.size(), whole);
    if (parsed.ec == std::errc{}) return whole;
  }
  // Widening the float directly would expose its binary error: 0.1f would become
  // 0.10000000149011612. Reading the short text "0.1" as a double avoids that.
  double widened = 0;
  std::from_chars(text, written.ptr, widened);
  // The double nearest the shortest float text prints back as that text.
  return widened;
}

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // dump adds the quotes and escapes the content, so quotes within the string stay
    // distinguishable from those around it.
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
  // Whole numbers are accepted as well; 1e300 becomes the largest float rather than an error.
  return saturate_to_f32(value.get<double>());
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
    // The element's error is passed on without its index: [1,"x"] gives "invalid type: string "x",
    // expected u32".
    if (!number) return std::unexpected(std::move(number.error()));
    numbers.push_back(*number);
  }
  return numbers;
}

template <>
std::expected<std::vector<std::string>, std::string> json_to<std::vector<std::string>>(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const Json& element : value) {
    auto text = json_to<std::string>(element);
    if (!text) return std::unexpected(std::move(text.error()));
    texts.push_back(std::move(*text));
  }
  return texts;
}
