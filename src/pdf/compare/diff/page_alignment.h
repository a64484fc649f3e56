#pragma once
// Pairing the pages of two documents by the similarity of their words: a
// dynamic programme over a band around the diagonal, where pairing two pages
// costs one minus their similarity and leaving a page unmatched costs 0.75.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// A page of a and a page of b that correspond; one side is none for a page
// without a counterpart (never both).
struct PagePair {
  std::optional<uint32_t> a;
  std::optional<uint32_t> b;
  bool operator==(const PagePair&) const = default;
};

// Shared words over all distinct words, counted on sorted hash lists
// (duplicates match pairwise); 1 when both are empty.
float page_similarity(std::span<const uint64_t> p, std::span<const uint64_t> q);

// The pairs in ascending order, every page of each side exactly once. Only
// the band |j - i * nB / nA| <= |nA - nB| + 40 is computed and stored, so
// memory grows with the band, not with nA x nB. hashes_a[i] is the sorted
// word-hash list of page i of a.
std::vector<PagePair> align_pages(const std::vector<std::vector<uint64_t>>& hashes_a,
                                  const std::vector<std::vector<uint64_t>>& hashes_b);

// The same alignment with the similarity of page i of a and page j of b
// given by the caller, who may have computed it ahead for the cells of the
// band (see AlignmentBand).
std::vector<PagePair> align_pages(size_t pages_a, size_t pages_b,
                                  const std::function<float(size_t, size_t)>& similarity);

// The band of the alignment table, in table cells: row i has consumed i
// pages of a, column j has consumed j pages of b, and pairing page i - 1
// with page j - 1 is the move into cell (i, j).
class AlignmentBand {
 public:
  AlignmentBand(int64_t pages_a, int64_t pages_b);
  // Whether cell (i, j) lies in the band: |j - i * nB / nA| <= |nA - nB| +
  // 40, in 32-bit floats.
  bool contains(int64_t i, int64_t j) const;
  // A column range of row i, within 0..nB, that holds all its band cells.
  std::pair<int64_t, int64_t> columns(int64_t i) const;
  int64_t width() const { return band_; }

 private:
  float centre(int64_t i) const;
  int64_t na_, nb_, band_;
};
