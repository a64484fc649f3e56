#pragma once
// What an optimisation is asked to do: the "options" argument of
// "pdf_optimize_start" and the image targets of its level.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "lib/json.h"

enum class OptimizeLevel { small, balanced, high, custom };

struct OptimizeOptions {
  OptimizeLevel level = OptimizeLevel::balanced;
  std::optional<uint32_t> dpi;     // read under "custom" only
  std::optional<uint8_t> quality;  // read under "custom" only
  bool images = true;
  bool fonts = true;
  bool dedupe = true;
  bool object_streams = true;
  std::optional<std::string> path;
};

// The resolution the image pass works to and its JPEG quality.
struct ImageTargets {
  float dpi = 150;
  int quality = 72;
};

// The options object; the error text names what is malformed. Unknown keys
// are ignored; null counts as absent for "dpi", "quality" and "path" only.
std::expected<OptimizeOptions, std::string> read_optimize_options(const Json& value);

// small 96/55, balanced 150/72, high 300/85; custom clamps "dpi" into
// 36..1200 (150 when absent) and "quality" into 10..95 (72 when absent).
ImageTargets image_targets(const OptimizeOptions& options);
