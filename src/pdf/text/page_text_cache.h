#pragma once
// The page texts an open document keeps (engine thread only; see
// page_text.h for how they are filled and dropped).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lib/bytes.h"

struct PageText;
class CompactPageText;

struct PageTextCache {
  // The shared cache of page_text: at most kPageTextCacheLimit pages, emptied
  // wholesale when a further page is needed.
  std::unordered_map<uint32_t, std::shared_ptr<const PageText>> pages;
  // Page texts that searches keep so that searching the same document again
  // extracts nothing, in their compact form, up to kSearchTextBudget bytes;
  // never evicted piecemeal.
  std::unordered_map<uint32_t, std::shared_ptr<const CompactPageText>> search_pages;
  size_t search_bytes = 0;
  // A full save of the document's current content, made for text helpers
  // when the document changed since it was opened (see
  // document_text_prefetch.h).
  SharedBytes saved_bytes;
};
