/*
 * Hands out page texts strictly in order while the engine and optional helpers read ahead. All
 * pages of all sources share one numbering of steps: reader_ is the next step to hand out, and
 * scan_ the next to consider for the engine. next() queues engine reads, takes its own step from
 * engine_reads_ if it is there, and otherwise turns to the helpers. The first cancel seen is kept
 * in cancel_error_ and fails every later call.
 */
#include "pdf/compare/page_text_reads.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "pdf/engine/engine_call.h"

namespace {

// How often the cancel flag is looked at while a helper has the page.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

}  // namespace

PageTextReads::PageTextReads(JobContext& job, uint8_t priority, std::vector<PageTextSource> sources)
    : job_(job), priority_(priority), sources_(std::move(sources)) {
  for (const PageTextSource& source : sources_) steps_ += source.pages;
}

// With sources of 3 and 2 pages, step 4 becomes page 1 of source 1. Sources without pages are
// passed over.
PageTextReads::Place PageTextReads::place_of(size_t step) const {
  size_t source = 0;
  while (source + 1 < sources_.size() && step >= sources_[source].pages) step -= sources_[source++].pages;
  return {source, static_cast<uint32_t>(step)};
}

Result<SharedPageText> PageTextReads::next() {
  if (!cancel_error_) {
    if (auto cancelled = job_.check_cancelled(); !cancelled) cancel_error_ = std::move(cancelled.error());
  }
  if (cancel_error_) return fail(*cancel_error_);
  // A call past the last page gets this error too.
  if (reader_ >= steps_) return fail(command_error("CANCELLED"));
  queue_ahead();
  const size_t step = reader_++;
  auto claimed = engine_reads_.extract(step);
  // Taking the read out freed a place and moved the window on, so the engine gets more work before
  // this call blocks on its own page.
  queue_ahead();
  if (!claimed.empty()) return claimed.mapped().get();
  return from_helpers(place_of(step));
}

void PageTextReads::queue_ahead() {
  // Steps already handed out are skipped. scan_ never goes back, so each step is offered to the
  // engine at most once.
  scan_ = std::max(scan_, reader_);
  while (!cancel_error_ && engine_reads_.size() < kEngineHeld && scan_ < steps_ && scan_ < reader_ + kEngineReach) {
    if (auto cancelled = job_.check_cancelled(); !cancelled) {
      cancel_error_ = std::move(cancelled.error());
      return;
    }
    const size_t step = scan_++;
    const Place place = place_of(step);
    const PageTextSource& source = sources_[place.source];
    // A page that can't be claimed is left to the helpers, and next() fetches it through
    // from_helpers.
    if (source.prefetch && source.prefetch->claim(place.page) != PageClaim::yours) continue;
    // The page and document are captured by value, since the read may run after this loop has
    // moved on.
    engine_reads_.emplace(step, queue_on_engine(job_.queue(), priority_, [doc = source.doc, page = place.page](Engine& engine) {
                            return page_text(engine, doc, page);
                          }));
  }
}

Result<SharedPageText> PageTextReads::from_helpers(Place place) {
  if (!sources_[place.source].prefetch) return on_engine(place);
  PageTextPrefetch& prefetch = *sources_[place.source].prefetch;
  for (;;) {
    if (auto taken = prefetch.take(place.page)) {
      if (*taken) return std::move(**taken);
      return on_engine(place);  // the helper failed on it
    }
    const PageClaim claim = prefetch.claim(place.page);
    if (claim == PageClaim::yours) return on_engine(place);
    // The page was settled between take and claim, so the next round of the loop takes it.
    if (claim == PageClaim::settled) continue;
    // Shared with the callback, which may still fire after a cancel has made this function return.
    auto ready = std::make_shared<std::promise<void>>();
    auto settled = ready->get_future();
    prefetch.when_ready({place.page}, [ready] { ready->set_value(); });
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

// Sources without helpers count as finished.
bool PageTextReads::helpers_finished() const {
  for (const PageTextSource& source : sources_) {
    if (source.prefetch && !source.prefetch->finished()) return false;
  }
  return true;
}
