#pragma once
// The document outline (bookmarks tree) for the sidebar. Engine thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

struct OutlineItem {
  std::string title;
  // 0-based index of the target page; none when the bookmark leads nowhere
  // inside this document.
  std::optional<uint32_t> page;
  std::vector<OutlineItem> children;
};

// Nodes deeper than this are never read (top-level nodes are at depth 0).
inline constexpr int kOutlineMaxDepth = 32;
// At most this many nodes are read in all, which also ends outlines whose
// links form a cycle.
inline constexpr uint32_t kOutlineNodeBudget = 20000;

// The items of the sibling list that starts at first (none gives an empty
// list) at the given depth, with their children, in document order. Every
// node read takes one unit of budget, before its children; reading stops
// when the budget is spent.
std::vector<OutlineItem> walk_outline(const PdfiumDocument& pdf, FPDF_BOOKMARK first, int depth,
                                      uint32_t& budget);

// The top-level items of the outline as the JSON array of "pdf_outline";
// "DOCUMENT_NOT_FOUND" for an unknown id.
Result<Json> read_outline(Engine& engine, DocumentId id);

// {"title", "page", "children"} for each item, recursively.
Json outline_json(const std::vector<OutlineItem>& items);
