#pragma once
// The outcome of a comparison, as the comparison job sends it and the
// report reads it back: the page counts, the page pairs and the changes.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/compare/diff/page_alignment.h"

// One difference. kind is "changed", "deleted", "added", "visual",
// "pageDeleted" or "pageAdded" (the report accepts any text).
struct Change {
  uint32_t id = 0;
  std::string kind;
  std::optional<uint32_t> page_a;
  std::optional<uint32_t> page_b;
  std::vector<Rect> rects_a;
  std::vector<Rect> rects_b;
  std::string text_a;
  std::string text_b;
};

// The changes of one comparison and the counter their ids come from: each
// new change takes counter + 1.
struct ChangeList {
  std::vector<Change> changes;
  uint32_t counter = 0;

  void add(Change change) {
    change.id = ++counter;
    changes.push_back(std::move(change));
  }
};

struct CompareResult {
  uint32_t pages_a = 0;
  uint32_t pages_b = 0;
  std::vector<PagePair> pairs;
  std::vector<Change> changes;
};

// {"pagesA", "pagesB", "pairs": [[a, b], ...] (null for none), "changes":
// [{"id", "kind", "pageA", "pageB", "rectsA", "rectsB", "textA", "textB"}]}.
Json compare_result_json(const CompareResult& result);
Json change_json(const Change& change);

// Reads a result the interface hands back: "pagesA", "pagesB", "pairs" (each
// an array of two u32-or-null) and "changes" are required; in a change "id",
// "kind", "rectsA", "rectsB", "textA" and "textB" are required, "pageA" and
// "pageB" may be absent or null. Unknown keys are ignored. The text names
// what is wrong.
std::expected<CompareResult, std::string> read_compare_result(const Json& value);

// A stable sort by (pageB, pageA, top): a missing page counts as 0; top is
// the y of the first rectangle of rectsB, else of rectsA, times 10,
// truncated to a 64-bit integer (clamped; not-a-number is 0), else 0.
void order_changes(std::vector<Change>& changes);
