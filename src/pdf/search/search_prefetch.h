#pragma once
// When a search hands page-text extraction to text helper processes: on the
// first batch of a search with at least kPrefetchMinPages pages whose text
// the document does not hold yet (a helper needs about a tenth of a second
// to start, in which the engine reads some hundred pages itself), when the
// helper executable is there and the machine has at least three cores. Up
// to (cores - 1) helpers, about one per kPagesPerHelper pages. The helpers
// read the document's current bytes (see document_text_prefetch.h).

#include <cstdint>
#include <memory>

#include "pdf/engine/engine.h"
#include "pdf/textworker/document_text_prefetch.h"
#include "pdf/textworker/page_text_prefetch.h"

inline constexpr uint32_t kPrefetchMinPages = kTextHelperMinPages;
inline constexpr uint32_t kPagesPerHelper = kPagesPerTextHelper;

// Engine thread. The started prefetch for the pages from from_page on (in the
// search's order, wrapping round), or null when helpers do not pay or cannot
// be used; stop is the search's cancel flag.
std::shared_ptr<PageTextPrefetch> start_search_prefetch(Engine& engine, OpenDocument& document,
                                                        uint32_t from_page,
                                                        std::shared_ptr<std::atomic<bool>> stop);
