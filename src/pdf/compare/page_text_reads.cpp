#include "pdf/compare/page_text_reads.h"

#include <chrono>
#include <utility>

#include "pdf/engine/engine_call.h"

namespace {

// How often the cancel flag is looked at while a helper has the page.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

}  // namespace

PageTextReads::PageTextReads(JobContext& job, uint8_t priority, std::vector<PageTextSource> sources)
    : job_(job), priority_(priority), sources_(std::move(sources)) {}

Result<SharedPageText> PageTextReads::next() {
  if (!cancel_error_) {
    if (auto cancelled = job_.check_cancelled(); !cancelled) cancel_error_ = std::move(cancelled.error());
  }
  if (cancel_error_) return fail(*cancel_error_);
  queue_ahead();
  if (pending_.empty()) return fail(cancel_error_.value_or(command_error("CANCELLED")));
  Read read = std::move(pending_.front());
  pending_.pop_front();
  queue_ahead();
  if (read.engine) return read.engine->get();
  return from_helpers(read);
}

void PageTextReads::queue_ahead() {
  while (!cancel_error_ && pending_.size() < kDepth && next_source_ < sources_.size()) {
    const PageTextSource& source = sources_[next_source_];
    if (next_page_ >= source.pages) {
      next_source_ += 1;
      next_page_ = 0;
      continue;
    }
    if (auto cancelled = job_.check_cancelled(); !cancelled) {
      cancel_error_ = std::move(cancelled.error());
      return;
    }
    Read read{next_source_, next_page_++, std::nullopt};
    if (!source.prefetch || source.prefetch->claim(read.page) == PageClaim::yours) {
      read.engine = queue_on_engine(job_.queue(), priority_, [doc = source.doc, page = read.page](Engine& engine) {
        return page_text(engine, doc, page);
      });
    }
    pending_.push_back(std::move(read));
  }
}

Result<SharedPageText> PageTextReads::from_helpers(const Read& read) {
  PageTextPrefetch& prefetch = *sources_[read.source].prefetch;
  for (;;) {
    if (auto taken = prefetch.take(read.page)) {
      if (*taken) return std::move(**taken);
      return on_engine(read);  // the helper failed on it
    }
    const PageClaim claim = prefetch.claim(read.page);
    if (claim == PageClaim::yours) return on_engine(read);
    if (claim == PageClaim::settled) continue;
    auto ready = std::make_shared<std::promise<void>>();
    auto settled = ready->get_future();
    prefetch.when_ready({read.page}, [ready] { ready->set_value(); });
    while (settled.wait_for(kCancelPoll) != std::future_status::ready) {
      if (auto cancelled = job_.check_cancelled(); !cancelled) {
        cancel_error_ = std::move(cancelled.error());
        return fail(*cancel_error_);
      }
    }
  }
}

Result<SharedPageText> PageTextReads::on_engine(const Read& read) {
  return run_on_engine(job_.queue(), priority_, [doc = sources_[read.source].doc, page = read.page](Engine& engine) {
    return page_text(engine, doc, page);
  });
}

bool PageTextReads::helpers_finished() const {
  for (const PageTextSource& source : sources_) {
    if (source.prefetch && !source.prefetch->finished()) return false;
  }
  return true;
}
