/*
 * Decides how many helpers should read a document's text ahead and starts them. The bulk entry
 * point derives the number from the page count and the machine's cores, then goes through
 * start_document_text_prefetch, which fills a PrefetchPlan from the render pool's plan and the
 * document's revision.
 */
#include "pdf/textworker/document_text_prefetch.h"

#include <algorithm>
#include <thread>

#include "pdf/textworker/render_pool_plan.h"

unsigned text_helper_budget() {
  const unsigned cores = std::thread::hardware_concurrency();
  // With 8 cores this gives 7, leaving one free. hardware_concurrency returns 0 when it cannot
  // tell, which gives no helpers.
  return cores < 3 ? 0 : cores - 1;
}

unsigned bulk_text_helpers(size_t pages, unsigned budget) {
  if (pages < kTextHelperMinPages) return 0;
  // Rounds up, so one page beyond two full shares asks for a third helper, as far as the budget
  // allows.
  return static_cast<unsigned>(std::min<size_t>(budget, (pages + kPagesPerTextHelper - 1) / kPagesPerTextHelper));
}

std::shared_ptr<PageTextPrefetch> start_bulk_text_prefetch(Engine& engine, OpenDocument& document,
                                                           std::vector<uint32_t> pages,
                                                           std::shared_ptr<std::atomic<bool>> stop) {
  // The page count has to be read before pages is moved away in the call below.
  const unsigned helpers = bulk_text_helpers(pages.size(), text_helper_budget());
  return start_document_text_prefetch(engine, document, std::move(pages), helpers, std::move(stop));
}

std::shared_ptr<PageTextPrefetch> start_document_text_prefetch(Engine& engine, OpenDocument& document,
                                                               std::vector<uint32_t> pages, unsigned helpers,
                                                               std::shared_ptr<std::atomic<bool>> stop) {
  // A null result means that no prefetch was started: there was nothing to read, no helper to read
  // it, or no render pool plan for the document.
  if (pages.empty() || helpers == 0) return nullptr;
  // The page helpers' common needs: the same bytes, password and programs.
  auto common = render_pool_plan(engine, document);
  if (!common) return nullptr;
  PrefetchPlan plan;
  plan.bytes = std::move(common->bytes);
  plan.password = std::move(common->password);
  plan.revision = document.revision;
  plan.page_count = common->page_count;
  plan.helpers = helpers;
  plan.pages = std::move(pages);
  plan.program = std::move(common->program);
  plan.pdfium_library = std::move(common->pdfium_library);
  plan.stop = std::move(stop);
  return PageTextPrefetch::start(std::move(plan));
}
