/*
 * Divides the text helper budget between the two documents of a comparison, then starts a prefetch
 * for each document that received helpers. The split is plain arithmetic on page counts. The start
 * function feeds it the open documents' counts, passes each prefetch all page indices in ascending
 * order, and gives both the same stop flag.
 */
#include "pdf/compare/compare_prefetch.h"

#include <algorithm>
#include <numeric>

#include "pdf/document/open_document.h"
#include "pdf/textworker/document_text_prefetch.h"

namespace {

std::vector<uint32_t> every_page(uint32_t count) {
  std::vector<uint32_t> pages(count);
  std::iota(pages.begin(), pages.end(), 0u);
  return pages;
}

}  // namespace

std::pair<unsigned, unsigned> compare_helper_split(uint32_t pages_a, uint32_t pages_b, unsigned budget) {
  const uint64_t total = uint64_t{pages_a} + pages_b;
  if (total < kCompareHelperMinPages || budget == 0) return {0, 0};
  // Rounded up, then capped by the budget: 250 pages in all ask for (250 + 99) / 100 = 3 helpers.
  const auto wanted = static_cast<unsigned>(
      std::min<uint64_t>(budget, (total + kComparePagesPerHelper - 1) / kComparePagesPerHelper));
  if (pages_a == 0) return {0, wanted};
  if (pages_b == 0) return {wanted, 0};
  if (budget == 1) return pages_a >= pages_b ? std::pair{1u, 0u} : std::pair{0u, 1u};
  if (wanted < 2) return {1, 1};
  // The share of a, rounded to nearest: 3 helpers for 1000 and 1 pages give (3000 + 500) / 1001 =
  // 3, which the clamp lowers to 2 so that b keeps one.
  auto for_a = static_cast<unsigned>((uint64_t{wanted} * pages_a + total / 2) / total);
  for_a = std::clamp(for_a, 1u, wanted - 1);
  return {for_a, wanted - for_a};
}

ComparePrefetches start_compare_prefetches(Engine& engine, OpenDocument& a, OpenDocument& b,
                                           std::shared_ptr<std::atomic<bool>> stop) {
  const auto [helpers_a, helpers_b] = compare_helper_split(a.page_count(), b.page_count(), text_helper_budget());
  ComparePrefetches prefetches;
  if (helpers_a > 0) {
    prefetches.a = start_document_text_prefetch(engine, a, every_page(a.page_count()), helpers_a, stop);
  }
  if (helpers_b > 0) {
    prefetches.b = start_document_text_prefetch(engine, b, every_page(b.page_count()), helpers_b, stop);
  }
  return prefetches;
}
