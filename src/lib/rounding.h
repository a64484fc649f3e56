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

// Rounds half away from zero and converts to a 32-bit unsigned integer,
// saturating at 0 and its maximum; NaN gives 0.
inline uint32_t round_to_u32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= 0) return 0;
  if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(rounded);
}

// A double as a 32-bit float: NaN gives 0, values beyond the float's range
// clamp to its largest finite value of the same sign (infinities included),
// everything else rounds to the nearest float. Every number read from
// arguments or documents into a float goes through here.
inline float saturate_to_f32(double value) {
  if (std::isnan(value)) return 0.0f;
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value >= kLargest) return std::numeric_limits<float>::max();
  if (value <= -kLargest) return std::numeric_limits<float>::lowest();
  return static_cast<float>(value);
}

// Cuts towards zero and converts to a 32-bit unsigned integer, saturating at
// 0 (negative values) and its maximum; NaN gives 0.
inline uint32_t truncate_to_u32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(value);
}

// Cuts towards zero and converts to a 64-bit unsigned integer, saturating at
// 0 (negative values) and its maximum; NaN gives 0.
inline uint64_t truncate_to_u64(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  // 2^64 is exact as a double; anything at or above it saturates.
  if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}
