#pragma once
// The text changes of a comparison: runs of removed and inserted words of a
// page pair ("changed", "deleted", "added") and pages without a counterpart
// ("pageDeleted", "pageAdded").

#include <cstdint>
#include <vector>

#include "lib/rect.h"
#include "pdf/compare/compare_result.h"
#include "pdf/compare/diff/page_words.h"

// Appends the changes of the pair (pa, pb): one per run of removed and
// inserted words between two equal words, in script order.
void diff_page_pair(uint32_t pa, uint32_t pb, const PageWords& words_a, const PageWords& words_b,
                    ChangeList& list);

// The line boxes of words: neighbours in the list whose boxes overlap
// vertically by at least half the smaller height are merged; words without
// area are skipped.
std::vector<Rect> merge_line_rects(const std::vector<const PageWord*>& words);

// The change of an unmatched pair ([pa, none] or [none, pb]), anchored on
// the most recent pair holding both pages (last_a, last_b; 0 and 0 before
// the first), the anchor being none when the other document has no pages.
void add_unmatched_page_change(const PagePair& pair, uint32_t pages_a, uint32_t pages_b, uint32_t last_a,
                               uint32_t last_b, const PageWords& words, ChangeList& list);
