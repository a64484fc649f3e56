#pragma once
// The events a text search sends over its channel (see search_run.h).

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json.h"
#include "pdf/text/text_find.h"

Json search_hits_event(uint32_t page, const std::vector<SearchHit>& hits);
Json search_progress_event(uint32_t done, uint32_t total);
Json search_done_event(uint64_t total_hits);
Json search_failed_event(const std::string& code);
