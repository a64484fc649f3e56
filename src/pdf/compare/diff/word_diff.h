#pragma once
// The shortest edit script between the words of two pages (Myers' greedy
// forward search with a backtrack over the kept trace).

#include <cstdint>
#include <span>
#include <vector>

struct DiffOp {
  enum class Kind : uint8_t { equal, remove, insert };
  Kind kind = Kind::equal;
  uint32_t a = 0;  // word of A (equal, remove)
  uint32_t b = 0;  // word of B (equal, insert)
  bool operator==(const DiffOp&) const = default;
};

// Searches at most this many differences; beyond it every word of A is
// removed and every word of B inserted.
inline constexpr int64_t kMaxEditDistance = 4000;

// The script turning a into b, in order. For each step d the trace keeps
// only the diagonals -(d-1) .. d-1 that the backtrack reads, as 32-bit
// values, so memory grows with the square of the differences, not with
// differences x words.
std::vector<DiffOp> diff_words(std::span<const uint64_t> a, std::span<const uint64_t> b,
                               int64_t max_distance = kMaxEditDistance);
