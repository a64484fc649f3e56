/*
 * Decides whether helper processes should extract a search's page texts, and starts them for the
 * pages the document's text cache lacks.
 */
#include "pdf/search/search_prefetch.h"

#include <algorithm>

#include "pdf/document/documents.h"
#include "pdf/textworker/document_text_prefetch.h"

std::shared_ptr<PageTextPrefetch> start_search_prefetch(Engine& engine, OpenDocument& document,
                                                        uint32_t from_page,
                                                        std::shared_ptr<std::atomic<bool>> stop) {
  const uint32_t count = document.page_count();
  const unsigned budget = text_helper_budget();
  if (!engine.pdfium || count < kPrefetchMinPages || budget == 0) return nullptr;

  const PageTextCache& cache = document.text_cache;
  std::vector<uint32_t> pages;
  for (uint32_t done = 0; done < count; ++done) {
    // With 10 pages and from_page 8 the order is 8, 9, 0 up to 7. The sum is 64 bits wide so that
    // a large from_page cannot overflow before the modulo.
    const uint32_t page = static_cast<uint32_t>((uint64_t{from_page} + done) % count);
    if (!cache.search_pages.contains(page) && !cache.pages.contains(page)) pages.push_back(page);
  }
  if (pages.size() < kPrefetchMinPages) return nullptr;

  // Rounds up, so a last partial share of pages still gets a helper, within the budget.
  const auto helpers =
      std::min<unsigned>(budget, static_cast<unsigned>((pages.size() + kPagesPerHelper - 1) / kPagesPerHelper));
  return start_document_text_prefetch(engine, document, std::move(pages), helpers, std::move(stop));
}
