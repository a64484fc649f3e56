/*
 * Fills the similarity table of the alignment band one column at a time, as the pages of b arrive.
 * Each page of a holds one unbroken run of values, located by its first column, and a lookup
 * outside that run is computed on the spot from the stored hashes. Pages of b must therefore be
 * added in order, and before they are asked for.
 */
#include "pdf/compare/diff/band_similarities.h"

#include <algorithm>
#include <cmath>

// The band takes the size of hashes_a before the list is moved away; later members read the
// moved-to field, so the declaration order matters.
BandSimilarities::BandSimilarities(std::vector<std::vector<uint64_t>> hashes_a, size_t pages_b)
    : band_(static_cast<int64_t>(hashes_a.size()), static_cast<int64_t>(pages_b)),
      pages_b_(pages_b),
      hashes_a_(std::move(hashes_a)),
      first_(hashes_a_.size(), 0),
      values_(hashes_a_.size()) {
  hashes_b_.reserve(pages_b);
}

void BandSimilarities::add_page_b(std::vector<uint64_t> hashes) {
  const size_t j = hashes_b_.size();
  hashes_b_.push_back(std::move(hashes));
  const int64_t na = static_cast<int64_t>(hashes_a_.size());
  const int64_t nb = std::max<int64_t>(static_cast<int64_t>(pages_b_), 1);
  // Table column j + 1; its band rows lie around (j + 1) * nA / nB. The
  // range is widened, each row is tested exactly.
  const int64_t column = static_cast<int64_t>(j) + 1;
  const double scale = static_cast<double>(na) / static_cast<double>(nb);
  const int64_t low = std::max<int64_t>(
      1, static_cast<int64_t>(std::floor(static_cast<double>(column - band_.width()) * scale)) - 2);
  const int64_t high = std::min<int64_t>(
      na, static_cast<int64_t>(std::ceil(static_cast<double>(column + band_.width()) * scale)) + 2);
  for (int64_t row = low; row <= high; ++row) {
    if (!band_.contains(row, column)) continue;
    const size_t i = static_cast<size_t>(row - 1);
    std::vector<float>& values = values_[i];
    if (values.empty()) first_[i] = j;
    // A value appended after a gap would be read back under the wrong column.
    if (first_[i] + values.size() != j) continue;  // not next to the run: computed when asked
    values.push_back(page_similarity(hashes_a_[i], hashes_b_[j]));
  }
}

float BandSimilarities::operator()(size_t i, size_t j) const {
  if (computed_ahead(i, j)) return values_[i][j - first_[i]];
  return page_similarity(hashes_a_[i], hashes_b_[j]);
}
