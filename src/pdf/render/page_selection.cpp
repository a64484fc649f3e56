/*
 * Turns an optional page list into the indices to process, failing at the first one out of range
 * and dropping repeats.
 */
#include "pdf/render/page_selection.h"

#include <numeric>
#include <unordered_set>

Result<std::vector<uint32_t>> select_pages(const std::optional<std::vector<uint32_t>>& requested,
                                           uint32_t page_count) {
  std::vector<uint32_t> selected;
  if (!requested || requested->empty()) {
    selected.resize(page_count);
    std::iota(selected.begin(), selected.end(), 0u);
  } else {
    std::unordered_set<uint32_t> taken;
    for (uint32_t index : *requested) {
      if (index >= page_count) return fail(command_error("PAGE_OUT_OF_RANGE"));
      // insert reports true only for a new index, so 3, 1, 3 gives 3, 1.
      if (taken.insert(index).second) selected.push_back(index);
    }
  }
  if (selected.empty()) return fail(command_error("NO_PAGES"));
  return selected;
}
