#pragma once
// JSON as the command layer uses it: nlohmann's ordered_json (keys keep the
// order in which they were written), parsers bounded in nesting depth (a
// strict one that refuses duplicate keys, and one that keeps the last value
// of a repeated key and reports where it was), and typed readers whose failure
// texts name what was found and what was expected ("invalid type: string
// \"1\", expected u32").

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused while parsing, so
// that no parsed value is too deep to copy, write or compare.
inline constexpr int kMaxJsonDepth = 128;

// Parses text; a syntax error, nesting beyond kMaxJsonDepth or an object with
// a repeated key is an error whose text says what went wrong.
std::expected<Json, std::string> parse_json_strict(std::string_view text);

// Where a repeated key was found: the keys and array indices leading from the
// top-level value to the object that holds it, and the key itself.
struct JsonRepeatedKey {
  std::vector<Json> path;  // strings for object keys, numbers for array indices
  std::string key;
};

struct ParsedJson {
  Json value;
  std::vector<JsonRepeatedKey> repeated_keys;
};

// Parses text keeping the last value of a repeated key and reporting each
// repetition; a syntax error or nesting beyond kMaxJsonDepth is an error.
std::expected<ParsedJson, std::string> parse_json_noting_repeats(std::string_view text);

// A 32-bit float written as the shortest decimal text that reads back as the
// same float (612 as "612", 0.1 as "0.1"); NaN and infinities become null.
Json json_f32(float value);

// "string \"abc\"", "integer `-1`", "floating point `1.5`", "boolean `true`",
// "null", "sequence", "map": how a found value is named in reading errors.
std::string describe_json_value(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);

// Typed reading of one JSON value. Unsigned types refuse negative and
// fractional numbers; float types take any number, f32 saturating beyond its
// range (saturate_to_f32).
template <class T>
std::expected<T, std::string> json_to(const Json& value);

template <> std::expected<bool, std::string> json_to<bool>(const Json& value);
template <> std::expected<std::string, std::string> json_to<std::string>(const Json& value);
template <> std::expected<uint8_t, std::string> json_to<uint8_t>(const Json& value);
template <> std::expected<uint16_t, std::string> json_to<uint16_t>(const Json& value);
template <> std::expected<uint32_t, std::string> json_to<uint32_t>(const Json& value);
template <> std::expected<uint64_t, std::string> json_to<uint64_t>(const Json& value);
template <> std::expected<int32_t, std::string> json_to<int32_t>(const Json& value);
template <> std::expected<int64_t, std::string> json_to<int64_t>(const Json& value);
template <> std::expected<float, std::string> json_to<float>(const Json& value);
template <> std::expected<double, std::string> json_to<double>(const Json& value);
template <> std::expected<Json, std::string> json_to<Json>(const Json& value);
// A JSON array of u32 values (page lists); the first bad element names the error.
template <> std::expected<std::vector<uint32_t>, std::string> json_to<std::vector<uint32_t>>(const Json& value);
// A JSON array of strings (id lists); the first bad element names the error.
template <> std::expected<std::vector<std::string>, std::string> json_to<std::vector<std::string>>(const Json& value);
