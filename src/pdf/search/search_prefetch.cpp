#include "pdf/search/search_prefetch.h"

#include <algorithm>
#include <thread>

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/textworker/worker_process.h"

namespace {

// The document's current bytes for the helpers, or null.
SharedBytes current_bytes(OpenDocument& document) {
  if (document.revision == 1) return document.pdf.bytes();
  SharedBytes& saved = document.text_cache.saved_bytes;
  if (!saved) {
    auto bytes = document_bytes(document.pdf);
    if (bytes) saved = *bytes;
  }
  return saved;
}

}  // namespace

std::shared_ptr<PageTextPrefetch> start_search_prefetch(Engine& engine, OpenDocument& document,
                                                        uint32_t from_page,
                                                        std::shared_ptr<std::atomic<bool>> stop) {
  const uint32_t count = document.page_count();
  const unsigned cores = std::thread::hardware_concurrency();
  if (!engine.pdfium || count < kPrefetchMinPages || cores < 3) return nullptr;

  const PageTextCache& cache = document.text_cache;
  std::vector<uint32_t> pages;
  for (uint32_t done = 0; done < count; ++done) {
    const uint32_t page = static_cast<uint32_t>((uint64_t{from_page} + done) % count);
    if (!cache.search_pages.contains(page) && !cache.pages.contains(page)) pages.push_back(page);
  }
  if (pages.size() < kPrefetchMinPages) return nullptr;

  auto program = find_text_worker();
  // The outcome of the load the engine made; loads nothing more.
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  if (!program || load.library.empty()) return nullptr;
  SharedBytes bytes = current_bytes(document);
  if (!bytes) return nullptr;

  PrefetchPlan plan;
  plan.bytes = std::move(bytes);
  plan.password = document.password;
  plan.page_count = count;
  plan.helpers = std::min<unsigned>(cores - 1, static_cast<unsigned>((pages.size() + kPagesPerHelper - 1) /
                                                                     kPagesPerHelper));
  plan.pages = std::move(pages);
  plan.program = std::move(*program);
  plan.pdfium_library = load.library;
  plan.stop = std::move(stop);
  return PageTextPrefetch::start(std::move(plan));
}
