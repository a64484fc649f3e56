/*
 * Finds the fewest removals and insertions between two hash sequences, working on diagonals k = x
 * - y, where x and y count the words consumed of a and b. The forward loop stores in V the
 * furthest x reached on each diagonal and saves a copy in Trace before each step. Once both ends
 * are reached, the backward loop replays the same choices from the saved copies and collects the
 * operations in reverse.
 */
#include "pdf/compare/diff/word_diff.h"

#include <algorithm>

namespace {

// The V values of every step, each step d holding diagonals -(d-1) .. d-1
// (none for step 0).
class Trace {
 public:
  // Must be called once for each step, from 0 upwards and before the step changes v, because at()
  // finds a step by its position in starts_.
  void keep(uint32_t d, const std::vector<int64_t>& v, int64_t offset) {
    starts_.push_back(values_.size());
    for (int64_t k = -static_cast<int64_t>(d) + 1; k <= static_cast<int64_t>(d) - 1; ++k) {
      values_.push_back(static_cast<int32_t>(v[static_cast<size_t>(k + offset)]));
    }
  }
  int64_t at(uint32_t d, int64_t k) const {
    const int64_t lo = -static_cast<int64_t>(d) + 1;
    if (k < lo || k > static_cast<int64_t>(d) - 1) return 0;
    return values_[starts_[d] + static_cast<size_t>(k - lo)];
  }

 private:
  std::vector<size_t> starts_;
  std::vector<int32_t> values_;
};

// Removals come first, then insertions, so a caller grouping neighbouring operations gets a single
// run.
std::vector<DiffOp> replace_all(size_t n, size_t m) {
  std::vector<DiffOp> ops;
  ops.reserve(n + m);
  for (size_t x = 0; x < n; ++x) ops.push_back({DiffOp::Kind::remove, static_cast<uint32_t>(x), 0});
  for (size_t y = 0; y < m; ++y) ops.push_back({DiffOp::Kind::insert, 0, static_cast<uint32_t>(y)});
  return ops;
}

}  // namespace

std::vector<DiffOp> diff_words(std::span<const uint64_t> a, std::span<const uint64_t> b,
                               int64_t max_distance) {
  const int64_t n = static_cast<int64_t>(a.size());
  const int64_t m = static_cast<int64_t>(b.size());
  const int64_t d_max = std::min(n + m, max_distance);
  // Shifts k, which may be negative, to an index; the spare slots at both ends hold the neighbours
  // k - 1 and k + 1.
  const int64_t offset = n + m + 1;
  std::vector<int64_t> v(static_cast<size_t>(2 * (n + m) + 3), 0);
  auto V = [&](int64_t k) -> int64_t& { return v[static_cast<size_t>(k + offset)]; };

  Trace trace;
  int64_t found = -1;
  for (int64_t d = 0; d <= d_max && found < 0; ++d) {
    trace.keep(static_cast<uint32_t>(d), v, offset);
    for (int64_t k = -d; k <= d; k += 2) {
      // Takes the neighbour that got further: from k + 1 by inserting a word of b, x unchanged, or
      // from k - 1 by removing a word of a. A tie removes. The backtrack must decide by the same
      // condition or it leaves the path found.
      int64_t x = (k == -d || (k != d && V(k - 1) < V(k + 1))) ? V(k + 1) : V(k - 1) + 1;
      int64_t y = x - k;
      while (x < n && y < m && a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]) {
        ++x;
        ++y;
      }
      V(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return replace_all(a.size(), b.size());

  std::vector<DiffOp> ops;
  int64_t x = n, y = m;
  for (int64_t d = found; d >= 0; --d) {
    const uint32_t step = static_cast<uint32_t>(d);
    const int64_t k = x - y;
    const int64_t prev_k =
        (k == -d || (k != d && trace.at(step, k - 1) < trace.at(step, k + 1))) ? k + 1 : k - 1;
    const int64_t prev_x = d == 0 ? 0 : trace.at(step, prev_k);
    const int64_t prev_y = prev_x - prev_k;
    // Undoes the matches that followed the step's edit. For a = [A, B] and b = [B], step 1 ends at
    // (2, 1) on diagonal 1 with prev_x 0: this yields equal(1, 0), then the code below yields
    // remove(0).
    while (x > prev_x && y > prev_y) {
      ops.push_back({DiffOp::Kind::equal, static_cast<uint32_t>(x - 1), static_cast<uint32_t>(y - 1)});
      --x;
      --y;
    }
    if (d > 0) {
      // With the matches undone, an unchanged x means the edit consumed a word of b.
      if (x == prev_x) ops.push_back({DiffOp::Kind::insert, 0, static_cast<uint32_t>(y - 1)});
      else ops.push_back({DiffOp::Kind::remove, static_cast<uint32_t>(x - 1), 0});
    }
    x = prev_x;
    y = prev_y;
  }
  std::reverse(ops.begin(), ops.end());
  return ops;
}
