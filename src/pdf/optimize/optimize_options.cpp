/*
 * Reads the options object into OptimizeOptions and turns the chosen level into image targets.
 * Absent keys leave the struct's defaults in place, and a value of the wrong type gives an error
 * that starts with its key. Range limits are not applied while reading but in image_targets, and
 * only for the custom level.
 */
#include "pdf/optimize/optimize_options.h"

#include <algorithm>

namespace {

std::expected<void, std::string> read_switch(const Json& options, const char* key, bool& field) {
  auto found = options.find(key);
  // Only a missing key keeps the default; null goes on to json_to<bool> like other values.
  if (found == options.end()) return {};
  auto value = json_to<bool>(*found);
  if (!value) return std::unexpected(std::string(key) + ": " + value.error());
  field = *value;
  return {};
}

template <class T>
std::expected<void, std::string> read_nullable(const Json& options, const char* key, std::optional<T>& field) {
  auto found = options.find(key);
  if (found == options.end() || found->is_null()) return {};
  auto value = json_to<T>(*found);
  if (!value) return std::unexpected(std::string(key) + ": " + value.error());
  field = std::move(*value);
  return {};
}

std::optional<OptimizeLevel> level_from_text(const std::string& text) {
  if (text == "small") return OptimizeLevel::small;
  if (text == "balanced") return OptimizeLevel::balanced;
  if (text == "high") return OptimizeLevel::high;
  if (text == "custom") return OptimizeLevel::custom;
  return std::nullopt;
}

}  // namespace

std::expected<OptimizeOptions, std::string> read_optimize_options(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct OptimizeOptions"));
  OptimizeOptions options;
  if (auto level = value.find("level"); level != value.end()) {
    auto text = json_to<std::string>(*level);
    if (!text) return std::unexpected("level: " + text.error());
    auto parsed = level_from_text(*text);
    if (!parsed) {
      return std::unexpected("unknown variant `" + *text + "`, expected one of `small`, `balanced`, `high`, `custom`");
    }
    options.level = *parsed;
  }
  // The whole list is evaluated, left to right, before the loop starts. All fields are therefore
  // tried, and the first error in this order is the one reported; the partly filled options are
  // then dropped.
  for (auto read : {read_nullable(value, "dpi", options.dpi), read_nullable(value, "quality", options.quality),
                    read_switch(value, "images", options.images), read_switch(value, "fonts", options.fonts),
                    read_switch(value, "dedupe", options.dedupe),
                    read_switch(value, "objectStreams", options.object_streams),
                    read_nullable(value, "path", options.path)}) {
    if (!read) return std::unexpected(read.error());
  }
  return options;
}

ImageTargets image_targets(const OptimizeOptions& options) {
  // The presets ignore dpi and quality even when the caller sent them.
  switch (options.level) {
    case OptimizeLevel::small: return {96, 55};
    case OptimizeLevel::balanced: return {150, 72};
    case OptimizeLevel::high: return {300, 85};
    case OptimizeLevel::custom: break;
  }
  ImageTargets targets;
  // Out-of-range requests are pulled to the nearest limit instead of failing: a dpi of 20 becomes
  // 36 and 2000 becomes 1200.
  if (options.dpi) targets.dpi = static_cast<float>(std::clamp<uint32_t>(*options.dpi, 36, 1200));
  // Clamping as int widens the 8-bit value first, to match the type of the target; a quality of 5
  // becomes 10.
  if (options.quality) targets.quality = std::clamp<int>(*options.quality, 10, 95);
  return targets;
}
