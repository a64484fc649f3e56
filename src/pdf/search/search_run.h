#pragma once
// Text search over a whole document as a chain of engine jobs: each batch
// searches at most six pages at background priority, streams the hits of
// every page with hits over the search's channel, reports progress, and
// queues the next batch, so renders and commands never wait long behind it.
//
// Events, in order: per batch zero or more {"type":"hits","page","hits"}
// then one {"type":"progress","done","total"}; at the end one
// {"type":"done","totalHits","truncated"}. {"type":"failed","code"} ends a
// search whose document is not (or no longer) open. A cancelled search ends
// silently at the start of its next batch.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "commands/channel.h"
#include "lib/json.h"
#include "pdf/engine/engine_handle.h"
#include "pdf/search/search_registry.h"
#include "pdf/text/text_find.h"
#include "pdf/textworker/page_text_prefetch.h"

inline constexpr uint32_t kSearchBatchPages = 6;
// The search stops after the page that brings the hits to this many.
inline constexpr uint64_t kSearchHitLimit = 10'000;

struct SearchOptions {
  bool match_case = false;
  bool whole_word = false;
};

// The "options" argument: absent or null gives the defaults; an object with
// optional "matchCase" and "wholeWord" booleans (other keys ignored), or an
// array of at most two booleans in that order. Anything else is an error
// text naming "struct SearchOptions".
std::expected<SearchOptions, std::string> read_search_options(const Json* value);

// One search's state, moved from batch to batch.
struct SearchRun {
  // Normalised once when the search starts, shared by every batch.
  std::shared_ptr<const SearchQuery> query;
  SearchCancelFlag cancel;
  ChannelPtr events;
  uint64_t total_hits = 0;
  DocumentId doc = 0;
  uint32_t from_page = 0;
  uint32_t pages_done = 0;
  std::shared_ptr<EngineQueue> queue;
  // Text helpers extracting the pages ahead of the batches (see
  // search_prefetch.h), for the document's content at prefetch_revision. A
  // batch extracts the pages no helper has yet itself and waits (queued
  // again once they are back) for those a helper is reading.
  std::shared_ptr<PageTextPrefetch> prefetch;
  uint64_t prefetch_revision = 0;
  bool prefetch_considered = false;
  // The page count the last batch saw.
  uint32_t page_count = 0;
};

// Registers the search, queues its first batch and returns its id; never
// waits for the engine.
SearchId start_search(EngineHandle& engine, DocumentId doc, const std::string& query, SearchOptions options,
                      std::optional<uint32_t> from_page, ChannelPtr events);

// Queues the run's next batch at background priority; with a prefetch, once
// no page of that batch is with a helper any more.
void queue_search_batch(SearchRun run);

// One batch, on the engine thread.
void search_batch(Engine& engine, SearchRun run);

// Sends one event; a failure to deliver is ignored.
void send_search_event(EventChannel& channel, Json event);
