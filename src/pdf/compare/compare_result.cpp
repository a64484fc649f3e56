/*
 * Converts comparison results to JSON and back, and sorts their changes into page order. Writing
 * builds each object key by key. Reading checks the shape first, then converts field by field and
 * stops at the first error, whose text carries the path to the bad value, such as
 * "changes[2].kind". Sorting works on the changes in place and needs neither of the other two.
 */
#include "pdf/compare/compare_result.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

Json optional_page(const std::optional<uint32_t>& page) { return page ? Json(*page) : Json(nullptr); }

// Two layers of absence: the outer one is a failed read, the inner one a valid null, so callers
// test the result before they look at the page inside.
std::expected<std::optional<uint32_t>, std::string> read_optional_page(const Json& value, const std::string& what) {
  if (value.is_null()) return std::nullopt;
  auto page = json_to<uint32_t>(value);
  if (!page) return std::unexpected(what + ": " + page.error());
  return *page;
}

std::expected<Change, std::string> read_change(const Json& value, size_t index) {
  const std::string where = "changes[" + std::to_string(index) + "]";
  if (!value.is_object()) return std::unexpected(where + ": expected an object");
  Change change;
  // Presence is checked for the whole set before any value is read, so a missing key is reported
  // by name rather than as a wrong type.
  for (const char* key : {"id", "kind", "rectsA", "rectsB", "textA", "textB"}) {
    if (!value.contains(key)) return std::unexpected(where + ": missing field `" + key + "`");
  }
  auto id = json_to<uint32_t>(value["id"]);
  if (!id) return std::unexpected(where + ".id: " + id.error());
  change.id = *id;
  const std::pair<const char*, std::string*> texts[] = {
      {"kind", &change.kind}, {"textA", &change.text_a}, {"textB", &change.text_b}};
  for (const auto& [key, target] : texts) {
    auto text = json_to<std::string>(value[key]);
    if (!text) return std::unexpected(where + "." + key + ": " + text.error());
    *target = std::move(*text);
  }
  // Unlike the keys above, these may be absent; the field then keeps its empty default, the same
  // outcome as an explicit null.
  const std::pair<const char*, std::optional<uint32_t>*> pages[] = {{"pageA", &change.page_a}, {"pageB", &change.page_b}};
  for (const auto& [key, target] : pages) {
    if (!value.contains(key)) continue;
    auto page = read_optional_page(value[key], where + "." + key);
    if (!page) return std::unexpected(page.error());
    *target = *page;
  }
  const std::pair<const char*, std::vector<Rect>*> rects[] = {{"rectsA", &change.rects_a}, {"rectsB", &change.rects_b}};
  for (const auto& [key, target] : rects) {
    auto list = read_area_list(value[key]);
    if (!list) return std::unexpected(where + "." + key + ": " + list.error());
    *target = std::move(*list);
  }
  return change;
}

int64_t change_top(const Change& change) {
  const std::vector<Rect>& rects = !change.rects_b.empty() ? change.rects_b : change.rects_a;
  if (rects.empty()) return 0;
  const double top = static_cast<double>(rects.front().y) * 10.0;
  if (std::isnan(top)) return 0;
  // The bound is 2^63, one more than the largest int64_t, hence >= here. Converting a double
  // outside the integer's range is undefined behaviour, so the extremes and not-a-number are
  // handled before the cast.
  if (top >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (top <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(top);
}

}  // namespace

Json change_json(const Change& change) {
  Json out = Json::object();
  out["id"] = change.id;
  out["kind"] = change.kind;
  out["pageA"] = optional_page(change.page_a);
  out["pageB"] = optional_page(change.page_b);
  out["rectsA"] = write_rect_list_json(change.rects_a);
  out["rectsB"] = write_rect_list_json(change.rects_b);
  out["textA"] = change.text_a;
  out["textB"] = change.text_b;
  return out;
}

Json compare_result_json(const CompareResult& result) {
  Json out = Json::object();
  out["pagesA"] = result.pages_a;
  out["pagesB"] = result.pages_b;
  Json pairs = Json::array();
  for (const PagePair& pair : result.pairs) pairs.push_back(Json::array({optional_page(pair.a), optional_page(pair.b)}));
  out["pairs"] = std::move(pairs);
  Json changes = Json::array();
  for (const Change& change : result.changes) changes.push_back(change_json(change));
  out["changes"] = std::move(changes);
  return out;
}

// Nothing partial is returned: the first faulty field ends the read. Page numbers in pairs and
// changes are not compared with pagesA and pagesB, so a caller that indexes pages with them has to
// check the range itself.
std::expected<CompareResult, std::string> read_compare_result(const Json& value) {
  if (!value.is_object()) return std::unexpected("expected a comparison result object");
  for (const char* key : {"pagesA", "pagesB", "pairs", "changes"}) {
    if (!value.contains(key)) return std::unexpected(std::string("missing field `") + key + "`");
  }
  CompareResult result;
  auto pages_a = json_to<uint32_t>(value["pagesA"]);
  if (!pages_a) return std::unexpected("pagesA: " + pages_a.error());
  auto pages_b = json_to<uint32_t>(value["pagesB"]);
  if (!pages_b) return std::unexpected("pagesB: " + pages_b.error());
  result.pages_a = *pages_a;
  result.pages_b = *pages_b;
  const Json& pairs = value["pairs"];
  if (!pairs.is_array()) return std::unexpected("pairs: expected an array");
  for (size_t i = 0; i < pairs.size(); ++i) {
    const std::string where = "pairs[" + std::to_string(i) + "]";
    if (!pairs[i].is_array() || pairs[i].size() != 2) return std::unexpected(where + ": expected an array of 2 elements");
    auto a = read_optional_page(pairs[i][0], where);
    if (!a) return std::unexpected(a.error());
    auto b = read_optional_page(pairs[i][1], where);
    if (!b) return std::unexpected(b.error());
    result.pairs.push_back({*a, *b});
  }
  const Json& changes = value["changes"];
  if (!changes.is_array()) return std::unexpected("changes: expected an array");
  for (size_t i = 0; i < changes.size(); ++i) {
    auto change = read_change(changes[i], i);
    if (!change) return std::unexpected(change.error());
    result.changes.push_back(std::move(*change));
  }
  return result;
}

// Ids stay with their changes and are not renumbered, so they need not ascend afterwards. A change
// with only page 7 of a gets the key (0, 7, top): it lands after the changes between page 0 of b
// and page 0 of a, and before those on page 1 of b.
void order_changes(std::vector<Change>& changes) {
  std::stable_sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) {
    const auto key = [](const Change& c) {
      return std::tuple(c.page_b.value_or(0), c.page_a.value_or(0), change_top(c));
    };
    // Every part of the key is an integer, which gives the strict ordering that the sort requires;
    // a raw not-a-number coordinate would break it.
    return key(x) < key(y);
  });
}
