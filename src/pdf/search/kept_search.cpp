#include "pdf/search/kept_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "pdf/jobs/worker_thread.h"
#include "pdf/search/search_events.h"

namespace {

using KeptTexts = std::vector<std::shared_ptr<const CompactPageText>>;

// Fewer pages than this a worker are matched by fewer workers.
constexpr uint32_t kPagesPerWorker = 16;
constexpr unsigned kMostWorkers = 8;

struct PageHits {
  size_t count = 0;
  Json event;  // the hits event, when there are hits
};

// The pages in search order (from run.from_page, wrapping), matched by
// whichever thread takes them next; results wait in their slot until the
// sending thread reaches them.
class KeptSearch {
 public:
  KeptSearch(const SearchRun& run, const KeptTexts& texts)
      : run_(run), texts_(texts), count_(static_cast<uint32_t>(texts.size())), results_(count_) {}

  void run(unsigned workers) {
    std::vector<std::jthread> threads;
    try {
      for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this] { match_pages(); });
    } catch (const std::system_error&) {
      // Fewer workers; the sending thread matches what they leave.
    }
    send_in_order(!threads.empty());
    stop_.store(true);
  }

 private:
  uint32_t page_at(uint32_t order) const {
    return static_cast<uint32_t>((uint64_t{run_.from_page} + order) % count_);
  }

  bool stopping() const { return stop_.load() || run_.cancel->load(); }

  // Matches the page in search order `order`, with its hits event made
  // ready to send (building it is a good part of the work); false when it
  // could not.
  bool match(uint32_t order, PageHits& out) {
    try {
      const uint32_t page = page_at(order);
      // Each thread reuses one page's worth of buffers from page to page.
      thread_local PageText text;
      thread_local NormalizedText normalized;
      texts_[page]->expand_into(text);
      const std::vector<SearchHit> hits = find_in_page(text, page, *run_.query, normalized);
      out.count = hits.size();
      if (!hits.empty()) out.event = search_hits_event(page, hits);
      return true;
    } catch (...) {
      return false;
    }
  }

  void match_pages() {
    while (!stopping()) {
      const uint32_t order = next_.fetch_add(1);
      if (order >= count_) return;
      PageHits hits;
      const bool matched = match(order, hits);
      {
        std::lock_guard lock(mutex_);
        if (matched) results_[order] = std::move(hits);
        else failed_ = true;
      }
      ready_.notify_all();
    }
  }

  // The hits of the page in search order `order`, once a worker has them;
  // without workers, matched here. Empty when the search must end.
  std::optional<PageHits> take(uint32_t order, bool with_workers) {
    if (!with_workers) {
      if (stopping()) return std::nullopt;
      PageHits hits;
      if (!match(order, hits)) {
        failed_ = true;
        return std::nullopt;
      }
      return hits;
    }
    std::unique_lock lock(mutex_);
    // The cancel flag is set without a word to this thread: look again now
    // and then.
    while (!results_[order] && !failed_ && !run_.cancel->load()) {
      ready_.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!results_[order]) return std::nullopt;
    return std::move(results_[order]);
  }

  void send(Json event) {
    if (run_.events) send_search_event(*run_.events, std::move(event));
  }

  void send_in_order(bool with_workers) {
    uint64_t total_hits = 0;
    uint32_t done = 0;
    while (done < count_ && !run_.cancel->load()) {
      auto hits = take(done, with_workers);
      if (!hits) break;
      done += 1;
      if (hits->count > 0) {
        total_hits += hits->count;
        send(std::move(hits->event));
      }
      const bool at_limit = total_hits >= kSearchHitLimit;
      if (done % kSearchBatchPages == 0 || done == count_ || at_limit) send(search_progress_event(done, count_));
      if (at_limit) break;
    }
    stop_.store(true);
    if (run_.cancel->load()) return;  // a cancelled search ends silently
    const bool complete = done == count_ || total_hits >= kSearchHitLimit;
    send(complete ? search_done_event(total_hits) : search_failed_event("INTERNAL"));
  }

  const SearchRun& run_;
  const KeptTexts& texts_;
  const uint32_t count_;
  std::atomic<uint32_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::optional<PageHits>> results_;
  bool failed_ = false;
};

unsigned workers_for(size_t pages) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t wanted = pages / kPagesPerWorker;
  return static_cast<unsigned>(std::min<size_t>({wanted, cores, kMostWorkers}));
}

}  // namespace

void run_kept_search(const SearchRun& run, const KeptTexts& texts, unsigned workers) {
  if (texts.empty()) return;
  KeptSearch(run, texts).run(workers);
}

bool start_kept_search(const SearchRun& run, KeptTexts texts) {
  SearchRun held;
  held.query = run.query;
  held.cancel = run.cancel;
  held.events = run.events;
  held.from_page = run.from_page;
  const unsigned workers = workers_for(texts.size());
  return start_named_thread("pdf-search", [held = std::move(held), texts = std::move(texts), workers] {
    run_kept_search(held, texts, workers);
  });
}
