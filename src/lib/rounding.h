#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Rounds half away from zero and converts to a 32-bit signed integer,
// saturating at its limits; NaN gives 0.
inline int32_t round_to_i32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(rounded);
}
