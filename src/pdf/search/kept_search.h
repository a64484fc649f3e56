#pragma once
// A search of a document whose every page text the search store holds (a
// search run again): the pages are matched on worker threads away from the
// engine thread, and the events go out in page order exactly as the batches
// would send them (hits per page, progress every kSearchBatchPages pages,
// then done). The texts are the store's immutable entries taken on the
// engine thread, so the search sees the document as it was when it started,
// whatever happens to it meanwhile.

#include <memory>
#include <vector>

#include "pdf/search/search_run.h"
#include "pdf/text/compact_page_text.h"

// Starts the search of texts (every page of the document, in page order)
// for run's query from run.from_page. False, with nothing sent, when no
// thread can be started: the caller searches in batches instead.
bool start_kept_search(const SearchRun& run, std::vector<std::shared_ptr<const CompactPageText>> texts);

// The matching proper, on the calling thread with `workers` helper threads
// (0: the calling thread alone); what start_kept_search runs.
void run_kept_search(const SearchRun& run, const std::vector<std::shared_ptr<const CompactPageText>>& texts,
                     unsigned workers);
