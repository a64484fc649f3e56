/*
 * Presents the pages of several sources as one run of numbered steps and returns their texts in
 * that order. Each next() looks at the cancel flag, lets queue_ahead() top up the reads queued on
 * the engine, then takes the future stored for its step or, when there is none, goes to
 * from_helpers(). A source with a null prefetch is read by the engine, so resetting that pointer
 * is how a source is switched over for the rest of the run. A cancel, once seen, stays in
 * cancel_error_ and answers all later calls.
 */
#include "pdf/textworker/page_text_reads.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/textworker/document_text_prefetch.h"

namespace {

// How often the cancel flag is looked at while a helper has the page.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

}  // namespace

std::vector<uint32_t> every_page(uint32_t count) {
  std::vector<uint32_t> pages(count);
  std::iota(pages.begin(), pages.end(), 0u);
  return pages;
}

PageTextSource helped_page_text_source(JobContext& job, DocumentId doc, std::vector<uint32_t> pages) {
  PageTextSource source{doc, std::move(pages), nullptr};
  if (bulk_text_helpers(source.pages.size(), text_helper_budget()) == 0) return source;
  // The lambda borrows source by reference, so this must stay a call that waits for the engine's
  // result; a queued job would need its own copy of the pages.
  auto prefetch = run_on_engine(job.queue(), kPriorityBackground,
                                [doc, &source, stop = job.cancel_flag()](Engine& engine)
                                    -> Result<std::shared_ptr<PageTextPrefetch>> {
                                  auto document = get_document(engine, doc);
                                  if (!document) return fail(std::move(document.error()));
                                  return start_bulk_text_prefetch(engine, **document, source.pages, stop);
                                });
  if (prefetch) source.prefetch = std::move(*prefetch);
  return source;
}

PageTextReads::PageTextReads(JobContext& job, uint8_t priority, std::vector<PageTextSource> sources)
    : job_(job), priority_(priority), sources_(std::move(sources)) {
  // The total is taken once, and step numbers are resolved against the page lists later, so those
  // lists must not change after construction.
  for (const PageTextSource& source : sources_) steps_ += source.pages.size();
}

// Walks the sources, subtracting each one's page count from step. With sources of 3 and 5 pages,
// step 4 becomes step 1 of the second source. Sources without pages are passed over. The last
// source is not bounds-checked, so step must be below steps_.
PageTextReads::Place PageTextReads::place_of(size_t step) const {
  size_t source = 0;
  while (source + 1 < sources_.size() && step >= sources_[source].pages.size()) {
    step -= sources_[source++].pages.size();
  }
  return {source, sources_[source].pages[step]};
}

Result<SharedPageText> PageTextReads::next() {
  if (!cancel_error_) {
    if (auto cancelled = job_.check_cancelled(); !cancelled) cancel_error_ = std::move(cancelled.error());
  }
  if (cancel_error_) return fail(*cancel_error_);
  if (reader_ >= steps_) return fail(command_error("CANCELLED"));
  // Runs before the step is handed out, so the engine can still claim this very page. The second
  // run below refills the slot that extract() may have freed before this thread blocks on a
  // result.
  queue_ahead();
  const size_t step = reader_++;
  auto claimed = engine_reads_.extract(step);
  queue_ahead();
  if (!claimed.empty()) return claimed.mapped().get();
  return from_helpers(step, place_of(step));
}

void PageTextReads::queue_ahead() {
  // The scan never falls behind the reader and looks at each step once. With reader_ at 10, it may
  // go up to step 73.
  scan_ = std::max(scan_, reader_);
  while (!cancel_error_ && engine_reads_.size() < kEngineHeld && scan_ < steps_ && scan_ < reader_ + kEngineReach) {
    if (auto cancelled = job_.check_cancelled(); !cancelled) {
      cancel_error_ = std::move(cancelled.error());
      return;
    }
    const size_t step = scan_++;
    const Place place = place_of(step);
    const PageTextSource& source = sources_[place.source];
    // Asking is also taking: after the answer yours no helper gets the page, so the engine read
    // must be queued. Pages passed over here are left to from_helpers().
    if (source.prefetch && source.prefetch->claim(place.page) != PageClaim::yours) continue;
    engine_reads_.emplace(step, queue_on_engine(job_.queue(), priority_, [doc = source.doc, page = place.page](Engine& engine) {
                            return page_text(engine, doc, page);
                          }));
  }
}

void PageTextReads::check_revisions(size_t step) {
  // A check made at step 20 covers steps 20 to 35, for all sources together; step 36 asks the
  // engine again.
  if (step < checked_until_) return;
  std::vector<std::pair<DocumentId, uint64_t>> watched;
  for (const PageTextSource& source : sources_) {
    if (source.prefetch) watched.emplace_back(source.doc, source.prefetch->revision());
  }
  auto current = run_on_engine(job_.queue(), priority_, [watched](Engine& engine) -> Result<std::vector<bool>> {
    std::vector<bool> unchanged;
    for (const auto& [doc, revision] : watched) {
      auto document = get_document(engine, doc);
      unchanged.push_back(document && (*document)->revision == revision);
    }
    return unchanged;
  });
  // k counts just the sources that have a prefetch, matching the order in which watched was
  // filled; both loops must skip the same sources.
  size_t k = 0;
  for (PageTextSource& source : sources_) {
    if (!source.prefetch) continue;
    // Unanswered (the engine dropped the job): the engine reads the rest.
    if (!current || !(*current)[k]) source.prefetch.reset();
    ++k;
  }
  checked_until_ = step + kHelperStepsPerCheck;
}

Result<SharedPageText> PageTextReads::from_helpers(size_t step, Place place) {
  if (!sources_[place.source].prefetch) return on_engine(place);
  for (;;) {
    const auto& prefetch = sources_[place.source].prefetch;
    if (!prefetch) return on_engine(place);
    if (auto taken = prefetch->take(place.page)) {
      if (!*taken) return on_engine(place);  // the helper failed on it
      check_revisions(step);
      // The check may have reset this source's prefetch, in which case the text already taken is
      // dropped and the page is read afresh.
      if (!sources_[place.source].prefetch) return on_engine(place);
      return std::move(**taken);
    }
    const PageClaim claim = prefetch->claim(place.page);
    if (claim == PageClaim::yours) return on_engine(place);
    // The page settled between take() and claim(), so the next round takes it.
    if (claim == PageClaim::settled) continue;
    // The callback shares ownership of the promise because it may still run on the prefetch's
    // thread after a cancel has made this function return.
    auto ready = std::make_shared<std::promise<void>>();
    auto settled = ready->get_future();
    prefetch->when_ready({place.page}, [ready] { ready->set_value(); });
    while (settled.wait_for(kCancelPoll) != std::future_status::ready) {
      if (auto cancelled = job_.check_cancelled(); !cancelled) {
        cancel_error_ = std::move(cancelled.error());
        return fail(*cancel_error_);
      }
    }
  }
}

Result<SharedPageText> PageTextReads::on_engine(Place place) {
  return run_on_engine(job_.queue(), priority_, [doc = sources_[place.source].doc, page = place.page](Engine& engine) {
    return page_text(engine, doc, page);
  });
}

bool PageTextReads::helpers_finished() const {
  // A source whose helpers were ended by check_revisions() has a null prefetch and counts as
  // finished.
  for (const PageTextSource& source : sources_) {
    if (source.prefetch && !source.prefetch->finished()) return false;
  }
  return true;
}
