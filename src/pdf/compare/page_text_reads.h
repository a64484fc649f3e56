#pragma once
// The page texts a comparison reads, every page of each source in turn, from
// the source's text helpers when they have the page and from the engine
// otherwise. A page no helper has been sent yet is claimed and read on the
// engine, up to kDepth pages ahead of the one the worker holds (as
// EngineReadAhead does), so the engine reads while the helpers start or when
// they fall behind; a page with a helper is waited for. A page whose helper
// failed (crashed, hung, answered garbage) or that the helpers could not
// read at all is read again on the engine, so helpers never change an
// answer: the texts are those the engine alone reads.
//
// The cancel flag is checked before each page is handed out and while
// waiting for a helper: a cancel seen then makes next() answer "CANCELLED".

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "lib/command_error.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_prefetch.h"

struct PageTextSource {
  DocumentId doc = 0;
  uint32_t pages = 0;
  std::shared_ptr<PageTextPrefetch> prefetch;  // may be null
};

class PageTextReads {
 public:
  static constexpr size_t kDepth = 2;

  PageTextReads(JobContext& job, uint8_t priority, std::vector<PageTextSource> sources);

  // The text of the next page, in order. Call at most once per page of all
  // sources. Errors: those of page_text, "CANCELLED".
  Result<SharedPageText> next();

  // Whether every source's helpers are done (or it has none).
  bool helpers_finished() const;

 private:
  struct Read {
    size_t source = 0;
    uint32_t page = 0;
    // The engine's read, when the page was claimed for it.
    std::optional<std::future<Result<SharedPageText>>> engine;
  };

  void queue_ahead();
  Result<SharedPageText> from_helpers(const Read& read);
  Result<SharedPageText> on_engine(const Read& read);

  JobContext& job_;
  uint8_t priority_;
  std::vector<PageTextSource> sources_;
  size_t next_source_ = 0;
  uint32_t next_page_ = 0;
  std::deque<Read> pending_;
  std::optional<CommandError> cancel_error_;
};
