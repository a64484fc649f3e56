#pragma once
// When the comparison hands the page texts of its documents to text helper
// processes (see document_text_prefetch.h): when both documents together
// have at least kCompareHelperMinPages pages (a helper needs about a tenth
// of a second to start, in which the engine reads about a hundred pages
// itself), when the helper executable is there and the machine has at least
// three cores. The helper budget (cores - 1) is shared between the two
// documents in proportion to their pages, about one helper per
// kComparePagesPerHelper pages, at least one each. Every page is wanted, in
// the order the comparison reads it.

#include <cstdint>
#include <memory>

#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/textworker/page_text_prefetch.h"

inline constexpr uint32_t kCompareHelperMinPages = 120;
inline constexpr uint32_t kComparePagesPerHelper = 100;

struct ComparePrefetches {
  std::shared_ptr<PageTextPrefetch> a;  // null: the engine reads every page of a
  std::shared_ptr<PageTextPrefetch> b;
};

// How many of budget helpers go to a and to b; {0, 0} below
// kCompareHelperMinPages pages in all.
std::pair<unsigned, unsigned> compare_helper_split(uint32_t pages_a, uint32_t pages_b, unsigned budget);

// Engine thread. Starts the helpers for both open documents (either may
// stay null when helpers do not pay or cannot be used).
// The helpers stop once stop is set (the job's cancel flag).
ComparePrefetches start_compare_prefetches(Engine& engine, OpenDocument& a, OpenDocument& b,
                                           std::shared_ptr<std::atomic<bool>> stop);
