#pragma once
// The page texts a background job reads in bulk (export to text, redaction
// find, comparison): the listed pages of each source in turn, from the
// source's text helpers when they have the page and from the engine
// otherwise. The engine never waits for the helpers: it claims the next
// pages no helper has been sent yet (while the helpers start, and beside
// them), up to kEngineHeld texts read or queued ahead and within kEngineReach
// pages of the one the worker is at; a page with a helper is waited for. A
// page whose helper failed (crashed, hung, answered garbage) or that the
// helpers could not read at all is read again on the engine, so helpers
// never change an answer: the texts are those the engine alone reads.
//
// Helpers read the document as it was when they started. Before a helper's
// text is handed out, the reads make sure (one engine job for every
// kHelperStepsPerCheck pages at most) that the document is still at that
// revision; once it has changed or closed, that source's helpers are ended
// and the engine reads the rest, reporting its own errors.
//
// The cancel flag is checked before each page is handed out and while
// waiting for a helper: a cancel seen then makes next() answer "CANCELLED".

#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "lib/command_error.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_prefetch.h"

struct PageTextSource {
  DocumentId doc = 0;
  // The pages to read, in order.
  std::vector<uint32_t> pages;
  std::shared_ptr<PageTextPrefetch> prefetch;  // may be null
};

// Pages 0 to count - 1.
std::vector<uint32_t> every_page(uint32_t count);

// The source of pages of doc with text helpers when they pay for that many
// pages (bulk_text_helpers in document_text_prefetch.h), stopped by the
// job's cancel flag; without helpers when they do not or cannot be used
// (also when the document is not open: the first read reports that).
PageTextSource helped_page_text_source(JobContext& job, DocumentId doc, std::vector<uint32_t> pages);

class PageTextReads {
 public:
  static constexpr size_t kEngineHeld = 4;
  static constexpr size_t kEngineReach = 64;
  static constexpr size_t kHelperStepsPerCheck = 16;

  PageTextReads(JobContext& job, uint8_t priority, std::vector<PageTextSource> sources);

  // The text of the next page, in order. Call at most once per page of all
  // sources. Errors: those of page_text, "CANCELLED".
  Result<SharedPageText> next();

  // Whether every source's helpers are done (or it has none).
  bool helpers_finished() const;

 private:
  struct Place {
    size_t source = 0;
    uint32_t page = 0;
  };

  Place place_of(size_t step) const;
  void queue_ahead();
  Result<SharedPageText> from_helpers(size_t step, Place place);
  Result<SharedPageText> on_engine(Place place);
  // Ends the helpers of every source whose document is no longer at the
  // revision its helpers read.
  void check_revisions(size_t step);

  JobContext& job_;
  uint8_t priority_;
  std::vector<PageTextSource> sources_;
  size_t steps_ = 0;
  size_t reader_ = 0;  // the next step handed out
  size_t scan_ = 0;    // the next step the engine may claim
  // Helper texts may be handed out up to this step without a further check.
  size_t checked_until_ = 0;
  // The engine's reads of claimed steps, by step.
  std::map<size_t, std::future<Result<SharedPageText>>> engine_reads_;
  std::optional<CommandError> cancel_error_;
};
