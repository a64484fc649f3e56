#pragma once
// The page similarities of the alignment band, computed page of b by page of
// b while the comparison reads them, so that the alignment after the last
// page finds its cells ready instead of computing them all at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/compare/diff/page_alignment.h"

class BandSimilarities {
 public:
  // hashes_a: the sorted word-hash lists of every page of a.
  BandSimilarities(std::vector<std::vector<uint64_t>> hashes_a, size_t pages_b);

  // Takes the sorted word-hash list of the next page of b and computes the
  // similarity of each page of a whose pairing with it lies in the band.
  void add_page_b(std::vector<uint64_t> hashes);

  // page_similarity of page i of a and page j of b (an added page); the same
  // value whether it was computed ahead or not.
  float operator()(size_t i, size_t j) const;

  // Whether the similarity of page i of a and page j of b was computed when
  // page j was added.
  bool computed_ahead(size_t i, size_t j) const {
    return j >= first_[i] && j - first_[i] < values_[i].size();
  }

 private:
  AlignmentBand band_;
  size_t pages_b_;
  std::vector<std::vector<uint64_t>> hashes_a_;
  std::vector<std::vector<uint64_t>> hashes_b_;
  // Per page of a: the first page of b with a value, and the values of the
  // following pages of b in turn.
  std::vector<size_t> first_;
  std::vector<std::vector<float>> values_;
};
