/*
 * Builds the JSON objects that a search sends over its channel, told apart by their "type" field.
 */
#include "pdf/search/search_events.h"

#include "pdf/search/search_run.h"

Json search_hits_event(uint32_t page, const std::vector<SearchHit>& hits) {
  Json list = Json::array();
  for (const SearchHit& hit : hits) list.push_back(search_hit_json(hit));
  Json event = Json::object();
  event["type"] = "hits";
  event["page"] = page;
  event["hits"] = std::move(list);
  return event;
}

Json search_progress_event(uint32_t done, uint32_t total) {
  Json event = Json::object();
  event["type"] = "progress";
  event["done"] = done;
  event["total"] = total;
  return event;
}

Json search_done_event(uint64_t total_hits) {
  Json event = Json::object();
  event["type"] = "done";
  event["totalHits"] = total_hits;
  // Compared with >= since hits are added a page at a time: 9,990 plus 25 gives 10,015. A total of
  // exactly 10,000 also reports true, even after the last page.
  event["truncated"] = total_hits >= kSearchHitLimit;
  return event;
}

Json search_failed_event(const std::string& code) {
  Json event = Json::object();
  event["type"] = "failed";
  event["code"] = code;
  return event;
}
