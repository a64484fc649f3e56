#include "pdf/textworker/document_text_prefetch.h"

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

unsigned text_helper_budget() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 3 ? 0 : cores - 1;
}

std::shared_ptr<PageTextPrefetch> start_document_text_prefetch(Engine& engine, OpenDocument& document,
                                                               std::vector<uint32_t> pages, unsigned helpers,
                                                               std::shared_ptr<std::atomic<bool>> stop) {
  if (!engine.pdfium || pages.empty() || helpers == 0) return nullptr;
  auto program = find_text_worker();
  // The outcome of the load the engine made; loads nothing more.
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  if (!program || load.library.empty()) return nullptr;
  SharedBytes bytes = current_bytes(document);
  if (!bytes) return nullptr;

  PrefetchPlan plan;
  plan.bytes = std::move(bytes);
  plan.password = document.password;
  plan.page_count = document.page_count();
  plan.helpers = helpers;
  plan.pages = std::move(pages);
  plan.program = std::move(*program);
  plan.pdfium_library = load.library;
  plan.stop = std::move(stop);
  return PageTextPrefetch::start(std::move(plan));
}
