#pragma once
// Starting text helpers for pages of an open document (engine thread): the
// part every reader of many page texts shares (search, comparison, export
// to text, redaction find). The
// helpers read the document's current bytes as the render helpers do
// (render_pool_plan): the bytes it was opened from while it is unchanged
// (revision 1), otherwise a full save made once per revision and kept with
// the page texts (dropped with them on the next change).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/engine/engine.h"
#include "pdf/textworker/page_text_prefetch.h"

// How many helpers the machine can run beside the engine thread: cores - 1,
// or 0 below three cores (the helpers would only take turns with the engine).
unsigned text_helper_budget();

// The rule of the readers of many pages in order (search, export to text,
// redaction find): helpers only for at least kTextHelperMinPages pages to
// read (a helper needs about a tenth of a second to start, in which the
// engine reads some hundred pages itself), about one per
// kPagesPerTextHelper pages, at most budget.
inline constexpr uint32_t kTextHelperMinPages = 160;
inline constexpr uint32_t kPagesPerTextHelper = 48;
unsigned bulk_text_helpers(size_t pages, unsigned budget);

// The started prefetch of pages (in the order they will be read) by the
// helpers bulk_text_helpers grants them, or null when none pay or none can
// be used. stop may be null.
std::shared_ptr<PageTextPrefetch> start_bulk_text_prefetch(Engine& engine, OpenDocument& document,
                                                           std::vector<uint32_t> pages,
                                                           std::shared_ptr<std::atomic<bool>> stop);

// The started prefetch of pages (in the order they will be needed) by up to
// helpers helpers, or null when there is no helper executable, no PDFium
// library to name or no bytes to hand over. stop may be null.
std::shared_ptr<PageTextPrefetch> start_document_text_prefetch(Engine& engine, OpenDocument& document,
                                                               std::vector<uint32_t> pages, unsigned helpers,
                                                               std::shared_ptr<std::atomic<bool>> stop);
