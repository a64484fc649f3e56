// The content scrubber over the first page of every corpus file, with a
// mark across the middle of the page: a result or "unusable", never a crash.
// Runs in process (the scrubber has no command of its own yet).

#include <gtest/gtest.h>

#include "pdf/redact/scrub/scrub_page.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/page_geometry.h"
#include "support/corpus.h"
#include "support/fixtures.h"
#include "support/object_documents.h"

namespace {

TEST(CorpusRedact, FirstPagesScrubWithoutCrashing) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus beside the checkout";
  size_t scrubbed = 0;
  size_t unusable = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = read_file_bytes(file);
    auto document = load_for_rewrite(shared_bytes(bytes), std::nullopt);
    if (!document) document = load_for_rewrite(shared_bytes(bytes), std::string("user"));
    if (!document) continue;
    std::vector<QPDFObjectHandle> pages;
    try {
      pages = document->qpdf().getAllPages();
    } catch (const std::exception&) {
      continue;
    }
    if (pages.empty()) continue;
    const PageGeometry geometry = page_geometry(pages[0]);
    const float middle = (geometry.box.y0 + geometry.box.y1) / 2;
    const std::vector<MarkRect> marks{{geometry.box.x0, middle - 20, geometry.box.x1, middle + 20}};
    RedactStats stats;
    ScrubTrace trace;
    if (scrub_page(document->qpdf(), pages[0], marks, ScrubOptions{}, stats, false, &trace)) {
      ++unusable;
      continue;
    }
    unhook_replaced_originals(document->qpdf(), trace.replaced_originals);
    // Saving may fail on a damaged file; it must do so as a value.
    (void)save_after_rewrite(*document);
    ++scrubbed;
  }
  EXPECT_GT(scrubbed, files.size() / 2) << unusable << " unusable";
}

}  // namespace
