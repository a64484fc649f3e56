#pragma once
// Pairing the pages of two documents by the similarity of their words: a
// dynamic programme over a band around the diagonal, where pairing two pages
// costs one minus their similarity and leaving a page unmatched costs 0.75.

#include <cstdint>
#include <optional>
#include <span>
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
