#include "pdf/textworker/render_pool_plan.h"

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/textworker/worker_process.h"

std::optional<RenderPoolPlan> render_pool_plan(Engine& engine, OpenDocument& document) {
  if (!engine.pdfium) return std::nullopt;
  auto program = find_text_worker();
  // The outcome of the load the engine made; loads nothing more.
  const PdfiumLoad& load = load_pdfium_once(default_pdfium_search());
  if (!program || load.library.empty()) return std::nullopt;

  SharedBytes bytes = document.pdf.bytes();
  if (document.revision != 1) {
    // The same saved copy the text helpers use for this revision.
    SharedBytes& saved = document.text_cache.saved_bytes;
    if (!saved) {
      auto current = document_bytes(document.pdf);
      if (current) saved = *current;
    }
    bytes = saved;
  }
  if (!bytes) return std::nullopt;

  RenderPoolPlan plan;
  plan.bytes = std::move(bytes);
  plan.password = document.password;
  plan.page_count = document.page_count();
  plan.program = std::move(*program);
  plan.pdfium_library = load.library;
  return plan;
}
