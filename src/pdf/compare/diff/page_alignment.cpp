/*
 * Aligns two page sequences with a cost table limited to a band around the diagonal. Rows are
 * filled from top to bottom, each cell keeping its cheapest way in, and the moves are then
 * followed back from the end cell to produce the pairs. AlignmentBand decides which cells exist;
 * both the table and callers that compute similarities ahead rely on it.
 */
#include "pdf/compare/diff/page_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Leaving both pages unmatched costs 1.5, while pairing them costs 1 at most, so even two pages
// with no common word are paired unless a shift brings better matches elsewhere.
constexpr float kSkipCost = 0.75f;
constexpr int64_t kBandMargin = 40;

enum Move : uint8_t { kNone = 0, kPair = 1, kSkipA = 2, kSkipB = 3 };

// The cells of one row that lie inside the band: columns first .. first +
// moves.size() - 1. Cells of the range outside the band stay unreached.
struct BandRow {
  int64_t first = 0;
  std::vector<uint8_t> moves;
  std::vector<float> costs;  // kept for the current and the previous row only

  // Columns outside the stored range cost infinity, so neighbours can be asked for without a
  // bounds check at the row's edges.
  float cost(int64_t j) const {
    if (j < first || j >= first + static_cast<int64_t>(costs.size())) return kInfinity;
    return costs[static_cast<size_t>(j - first)];
  }
  uint8_t move(int64_t j) const {
    if (j < first || j >= first + static_cast<int64_t>(moves.size())) return kNone;
    return moves[static_cast<size_t>(j - first)];
  }
};

}  // namespace

// The half width grows with the difference in page counts: 100 and 130 pages give 30 + 40 = 70
// columns on either side of the centre.
AlignmentBand::AlignmentBand(int64_t pages_a, int64_t pages_b)
    : na_(pages_a), nb_(pages_b), band_(std::abs(pages_a - pages_b) + kBandMargin) {}

float AlignmentBand::centre(int64_t i) const {
  return na_ == 0 ? 0.0f : static_cast<float>(i) * static_cast<float>(nb_) / static_cast<float>(na_);
}

// Rounding outwards and adding one column more makes up for float rounding, so the range may hold
// cells that contains() rejects.
std::pair<int64_t, int64_t> AlignmentBand::columns(int64_t i) const {
  const float c = centre(i);
  return {std::max<int64_t>(0, static_cast<int64_t>(std::floor(c)) - band_ - 1),
          std::min<int64_t>(nb_, static_cast<int64_t>(std::ceil(c)) + band_ + 1)};
}

bool AlignmentBand::contains(int64_t i, int64_t j) const {
  return !(std::fabs(static_cast<float>(j) - centre(i)) > static_cast<float>(band_));
}

// Walks both lists in step, which works only if they are sorted. {1, 2, 2, 5} and {2, 2, 7} share
// two entries, giving 2 / (4 + 3 - 2) = 0.4. If just one list is empty the result is 0.
float page_similarity(std::span<const uint64_t> p, std::span<const uint64_t> q) {
  if (p.empty() && q.empty()) return 1.0f;
  size_t i = 0, j = 0, common = 0;
  while (i < p.size() && j < q.size()) {
    if (p[i] == q[j]) {
      ++common;
      ++i;
      ++j;
    } else if (p[i] < q[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  const float shared = static_cast<float>(common);
  return shared / (static_cast<float>(p.size()) + static_cast<float>(q.size()) - shared);
}

std::vector<PagePair> align_pages(const std::vector<std::vector<uint64_t>>& hashes_a,
                                  const std::vector<std::vector<uint64_t>>& hashes_b) {
  return align_pages(hashes_a.size(), hashes_b.size(),
                     [&](size_t i, size_t j) { return page_similarity(hashes_a[i], hashes_b[j]); });
}

// If a has one page that equals the second of b's two and shares nothing with the first, skipping
// and then pairing costs 0.75 + 0, against 1 + 0.75 for the other order. The result is {none, 0},
// {0, 1}.
std::vector<PagePair> align_pages(size_t pages_a, size_t pages_b,
                                  const std::function<float(size_t, size_t)>& similarity) {
  const int64_t na = static_cast<int64_t>(pages_a);
  const int64_t nb = static_cast<int64_t>(pages_b);
  const AlignmentBand band(na, nb);

  std::vector<BandRow> rows(static_cast<size_t>(na + 1));
  for (int64_t i = 0; i <= na; ++i) {
    // A range wide enough to hold every cell of the band; each cell is still
    // tested exactly below.
    const auto [first, last] = band.columns(i);
    BandRow& row = rows[static_cast<size_t>(i)];
    row.first = first;
    const size_t width = last >= first ? static_cast<size_t>(last - first + 1) : 0;
    row.moves.assign(width, kNone);
    row.costs.assign(width, kInfinity);
    const BandRow* above = i > 0 ? &rows[static_cast<size_t>(i - 1)] : nullptr;
    for (int64_t j = first; j <= last; ++j) {
      const size_t cell = static_cast<size_t>(j - first);
      if (i == 0 && j == 0) {
        row.costs[cell] = 0;
        continue;
      }
      if (!band.contains(i, j)) continue;
      float best = kInfinity;
      uint8_t move = kNone;
      if (i > 0 && j > 0 && std::isfinite(above->cost(j - 1))) {
        const float v =
            above->cost(j - 1) + (1.0f - similarity(static_cast<size_t>(i - 1), static_cast<size_t>(j - 1)));
        if (v != kInfinity) {
          best = v;
          move = kPair;
        }
      }
      if (i > 0 && std::isfinite(above->cost(j))) {
        const float v = above->cost(j) + kSkipCost;
        // The strict comparison settles ties: pairing wins over skipping a page of a, and that
        // over skipping a page of b.
        if (best > v) {
          best = v;
          move = kSkipA;
        }
      }
      if (j > 0 && std::isfinite(row.cost(j - 1))) {
        const float v = row.cost(j - 1) + kSkipCost;
        if (best > v) {
          best = v;
          move = kSkipB;
        }
      }
      row.costs[cell] = best;
      row.moves[cell] = move;
    }
    // The next row reads only this row's costs, so the row above can release its own; its moves
    // stay for the walk back.
    if (above) rows[static_cast<size_t>(i - 1)].costs = {};
  }

  std::vector<PagePair> pairs;
  int64_t i = na, j = nb;
  // The walk starts at the end cell and collects the pairs last to first, hence the reversal
  // afterwards.
  while (i > 0 || j > 0) {
    switch (rows[static_cast<size_t>(i)].move(j)) {
      case kPair:
        pairs.push_back({static_cast<uint32_t>(i - 1), static_cast<uint32_t>(j - 1)});
        --i;
        --j;
        break;
      case kSkipA:
        pairs.push_back({static_cast<uint32_t>(i - 1), std::nullopt});
        --i;
        break;
      case kSkipB:
        pairs.push_back({std::nullopt, static_cast<uint32_t>(j - 1)});
        --j;
        break;
      default:
        // Unreachable: the band always holds a path to the end cell. Finish
        // with unmatched pages rather than loop.
        if (i > 0) {
          pairs.push_back({static_cast<uint32_t>(--i), std::nullopt});
        } else {
          pairs.push_back({std::nullopt, static_cast<uint32_t>(--j)});
        }
    }
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}
