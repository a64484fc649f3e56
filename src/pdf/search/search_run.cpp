#include "pdf/search/search_run.h"

#include "pdf/document/documents.h"
#include "pdf/jobs/worker_thread.h"
#include "pdf/search/kept_search.h"
#include "pdf/search/search_events.h"
#include "pdf/search/search_prefetch.h"
#include "pdf/text/page_text.h"
#include "pdf/text/text_find.h"
#include "lib/unicode_text.h"

namespace {

// Helpers still stopping are waited for on a thread of their own rather than
// on the engine thread (stopping seven took it about 18 ms, which the next
// command waited for).
void let_go_of(std::shared_ptr<PageTextPrefetch> prefetch) {
  if (!prefetch || prefetch->finished()) return;
  start_named_thread("pdf-text-stop", [prefetch = std::move(prefetch)]() mutable { prefetch.reset(); });
}

void send(SearchRun& run, Json event) {
  if (run.events) send_search_event(*run.events, std::move(event));
}

uint32_t page_at(const SearchRun& run, uint32_t done, uint32_t count) {
  return static_cast<uint32_t>((uint64_t{run.from_page} + done) % count);
}

// The pages the run's next batch will search.
std::vector<uint32_t> next_batch_pages(const SearchRun& run) {
  std::vector<uint32_t> pages;
  for (uint32_t done = run.pages_done; done < run.page_count && pages.size() < kSearchBatchPages; ++done) {
    pages.push_back(page_at(run, done, run.page_count));
  }
  return pages;
}

// Claims the pages of the run's next batch that no helper has yet; false
// when some are with a helper (the batch waits for them).
bool claim_batch_pages(const SearchRun& run) {
  bool ready = true;
  for (uint32_t page : next_batch_pages(run)) {
    if (run.prefetch->claim(page) == PageClaim::in_flight) ready = false;
  }
  return ready;
}

// The page's text: from the run's helpers when they have it, else as any
// search reads it.
Result<SharedPageText> search_page_text(Engine& engine, SearchRun& run, uint32_t page) {
  if (run.prefetch) {
    if (auto fetched = run.prefetch->take(page)) {
      if (!*fetched) return fail(std::move(fetched->error()));
      return keep_page_text_for_search(engine, run.doc, page, std::move(**fetched));
    }
  }
  return page_text_for_search(engine, run.doc, page);
}

// The batch proper. Returns the run when another batch must follow.
std::optional<SearchRun> search_pages(Engine& engine, SearchRun run) {
  auto document = get_document(engine, run.doc);
  if (!document) {
    send(run, search_failed_event(document.error().code));
    let_go_of(std::move(run.prefetch));
    return std::nullopt;
  }
  const uint32_t count = (*document)->page_count();
  run.page_count = count;
  if (run.prefetch && (*document)->revision != run.prefetch_revision) let_go_of(std::move(run.prefetch));
  if (!run.prefetch_considered) {
    run.prefetch_considered = true;
    // Searched before and unchanged since: matched off the engine thread.
    if (run.pages_done == 0) {
      auto kept = all_kept_for_search(**document);
      if (!kept.empty() && start_kept_search(run, std::move(kept))) return std::nullopt;
    }
    run.prefetch = start_search_prefetch(engine, **document, run.from_page, run.cancel);
    run.prefetch_revision = (*document)->revision;
  }
  if (run.prefetch && !claim_batch_pages(run)) return run;  // runs again once the helpers have them
  for (uint32_t in_batch = 0; in_batch < kSearchBatchPages && run.pages_done < count; ++in_batch) {
    const uint32_t page = page_at(run, run.pages_done, count);
    auto text = search_page_text(engine, run, page);
    if (text) {
      auto hits = find_in_page(**text, page, *run.query);
      if (!hits.empty()) {
        run.total_hits += hits.size();
        send(run, search_hits_event(page, hits));
      }
    } else if (text.error().code == "DOCUMENT_NOT_FOUND") {
      send(run, search_failed_event(text.error().code));
      let_go_of(std::move(run.prefetch));
      return std::nullopt;
    }
    // Any other failure skips the page without an event.
    run.pages_done += 1;
    if (run.total_hits >= kSearchHitLimit) break;
  }
  send(run, search_progress_event(run.pages_done, count));
  if (run.pages_done < count && run.total_hits < kSearchHitLimit) return run;
  send(run, search_done_event(run.total_hits));
  let_go_of(std::move(run.prefetch));
  return std::nullopt;
}

}  // namespace

std::expected<SearchOptions, std::string> read_search_options(const Json* value) {
  SearchOptions options;
  if (!value || value->is_null()) return options;
  bool* fields[] = {&options.match_case, &options.whole_word};
  if (value->is_object()) {
    const char* keys[] = {"matchCase", "wholeWord"};
    for (size_t i = 0; i < 2; ++i) {
      auto found = value->find(keys[i]);
      if (found == value->end()) continue;
      auto flag = json_to<bool>(*found);
      if (!flag) return std::unexpected(flag.error());
      *fields[i] = *flag;
    }
    return options;
  }
  if (value->is_array()) {
    if (value->size() > 2) {
      return std::unexpected("invalid length " + std::to_string(value->size()) +
                             ", expected struct SearchOptions with 2 elements");
    }
    for (size_t i = 0; i < value->size(); ++i) {
      auto flag = json_to<bool>((*value)[i]);
      if (!flag) return std::unexpected(flag.error());
      *fields[i] = *flag;
    }
    return options;
  }
  return std::unexpected(invalid_type(*value, "struct SearchOptions"));
}

SearchId start_search(EngineHandle& engine, DocumentId doc, const std::string& query, SearchOptions options,
                      std::optional<uint32_t> from_page, ChannelPtr events) {
  const SearchId id = engine.next_search.fetch_add(1) + 1;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  engine.searches.add(id, cancel);
  SearchRun run;
  run.query = std::make_shared<const SearchQuery>(
      prepare_search_query(decode_utf8(query), options.match_case, options.whole_word));
  run.cancel = std::move(cancel);
  run.events = std::move(events);
  run.doc = doc;
  run.from_page = from_page.value_or(0);
  run.queue = engine.queue;
  queue_search_batch(std::move(run));
  return id;
}

namespace {

void submit_search_batch(SearchRun run) {
  std::shared_ptr<EngineQueue> queue = run.queue;
  queue->submit(kPriorityBackground, std::nullopt,
                [run = std::move(run)](Engine& engine) mutable { search_batch(engine, std::move(run)); });
}

}  // namespace

void queue_search_batch(SearchRun run) {
  if (!run.prefetch) return submit_search_batch(std::move(run));
  std::shared_ptr<PageTextPrefetch> prefetch = run.prefetch;
  std::vector<uint32_t> pages = next_batch_pages(run);
  auto held = std::make_shared<SearchRun>(std::move(run));
  prefetch->when_ready(std::move(pages), [held] { submit_search_batch(std::move(*held)); });
}

void search_batch(Engine& engine, SearchRun run) {
  if (run.cancel->load()) return let_go_of(std::move(run.prefetch));
  ChannelPtr events = run.events;
  std::optional<SearchRun> next;
  try {
    next = search_pages(engine, std::move(run));
  } catch (...) {
    // Nothing may leave the interface waiting for an end that never comes.
    if (events) send_search_event(*events, search_failed_event("INTERNAL"));
    return;
  }
  if (next) queue_search_batch(std::move(*next));
}

void send_search_event(EventChannel& channel, Json event) {
  try {
    channel.send(std::move(event));
  } catch (...) {
    // A search goes on when an event cannot be delivered.
  }
}
