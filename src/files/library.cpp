/*
 * Keeps the recent files and the bookmarks in memory and mirrors them in a JSON file. On loading,
 * the text passes a parse that refuses repeated keys, then typed readers; one bad value refuses
 * the whole text, and load_library then gives an empty library. The LibraryState methods share
 * data_ under mutex_: those that read return copies, and those that change it call save_locked
 * before releasing the lock, which writes the whole library again.
 */
#include "files/library.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <system_error>

#include "files/pdf_file.h"
#include "lib/json.h"

namespace fs = std::filesystem;

namespace {

// Thrown from the parse callback to abandon the parse at the first refused repeat.
struct RepeatedKey {};

// One open object or array while the file is parsed.
struct OpenContainer {
  bool is_object = false;
  bool repeats_allowed = false;  // the bookmarks map: a repeated path keeps its last list
  std::set<std::string> keys;
  // The member whose value comes next, so a container that opens can tell which member it is.
  std::string last_key;
  // Finished elements of an array, and so the index of the one being read.
  size_t elements = 0;
};

// Parses text refusing repeated keys everywhere but in the bookmarks map
// (the member "bookmarks" of the top-level object, or the second element of
// the top-level array).
std::optional<Json> parse_with_key_rules(std::string_view text) {
  std::vector<OpenContainer> open;
  // Runs when a value is complete; inside an object it does nothing.
  auto count_element = [&] {
    if (!open.empty() && !open.back().is_object) ++open.back().elements;
  };
  auto on_event = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        // Tested before the new container is pushed, so size 1 means a direct child of the top
        // level. In [[], {"a": [1], "a": [2]}] the end of the first array raises elements to 1, so
        // the object after it is taken as the bookmarks map.
        const bool bookmarks_map = open.size() == 1 && (open[0].is_object ? open[0].last_key == "bookmarks"
                                                                          : open[0].elements == 1);
        OpenContainer container;
        container.is_object = event == Json::parse_event_t::object_start;
        container.repeats_allowed = container.is_object && bookmarks_map;
        open.push_back(std::move(container));
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // Popped before counting, so that the finished container counts in its parent and not in
        // itself.
        if (!open.empty()) open.pop_back();
        count_element();
        break;
      case Json::parse_event_t::key: {
        if (open.empty()) break;
        std::string key = parsed.get<std::string>();
        if (!open.back().keys.insert(key).second && !open.back().repeats_allowed) throw RepeatedKey{};
        open.back().last_key = std::move(key);
        break;
      }
      case Json::parse_event_t::value:
        count_element();
        break;
    }
    // True keeps the value in the result; the callback only watches and drops nothing.
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), on_event);
  } catch (const RepeatedKey&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

template <class T>
bool read_value(const Json& value, T& out) {
  // out is written only after a successful conversion, so a failed read leaves it unchanged.
  auto converted = json_to<T>(value);
  if (!converted) return false;
  out = std::move(*converted);
  return true;
}

// A member that may be missing (leaving out as it is) but not mistyped.
template <class T>
bool read_optional_member(const Json& object, const char* key, T& out) {
  auto found = object.find(key);
  return found == object.end() || read_value(*found, out);
}

template <class T>
bool read_required_member(const Json& object, const char* key, T& out) {
  auto found = object.find(key);
  return found != object.end() && read_value(*found, out);
}

// Takes an entry as an object or as an array in the field order path, name, openedAt, pageCount,
// lastPage. An array of three leaves the last two at their defaults; two or six elements are
// refused. Other members of an object are ignored.
std::optional<RecentFile> read_recent_file(const Json& value) {
  RecentFile entry;
  if (value.is_object()) {
    if (!read_required_member(value, "path", entry.path) || !read_required_member(value, "name", entry.name) ||
        !read_required_member(value, "openedAt", entry.opened_at) ||
        !read_optional_member(value, "pageCount", entry.page_count) ||
        !read_optional_member(value, "lastPage", entry.last_page)) {
      return std::nullopt;
    }
    return entry;
  }
  if (value.is_array() && value.size() >= 3 && value.size() <= 5) {
    if (!read_value(value[0], entry.path) || !read_value(value[1], entry.name) ||
        !read_value(value[2], entry.opened_at) || (value.size() > 3 && !read_value(value[3], entry.page_count)) ||
        (value.size() > 4 && !read_value(value[4], entry.last_page))) {
      return std::nullopt;
    }
    return entry;
  }
  return std::nullopt;
}

std::optional<std::vector<RecentFile>> read_recent_list(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<RecentFile> recent;
  for (const Json& element : value) {
    auto entry = read_recent_file(element);
    // One bad entry refuses the list, and through parse_library_json the whole library.
    if (!entry) return std::nullopt;
    recent.push_back(std::move(*entry));
  }
  return recent;
}

std::optional<std::map<std::string, std::vector<uint32_t>>> read_bookmarks(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::map<std::string, std::vector<uint32_t>> bookmarks;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (!member.value().is_array()) return std::nullopt;
    std::vector<uint32_t> pages;
    for (const Json& element : member.value()) {
      uint32_t page = 0;
      if (!read_value(element, page)) return std::nullopt;
      pages.push_back(page);
    }
    // An empty list is kept as an entry here, while toggle_bookmark removes a path whose list
    // becomes empty.
    bookmarks[member.key()] = std::move(pages);
  }
  return bookmarks;
}

uint64_t seconds_since_1970() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives 0; the cast alone would turn -5 into a huge number.
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

}  // namespace

// Accepts {"recent": ..., "bookmarks": ...} or the same two as an array. A part that is absent
// stays empty, so {} and [] both give an empty library, but a part that is present must have the
// right type: null is refused.
std::optional<LibraryData> parse_library_json(std::string_view text) {
  auto parsed = parse_with_key_rules(text);
  if (!parsed) return std::nullopt;
  LibraryData data;
  // Both pointers look into parsed, which must stay alive and unchanged until they have been read.
  const Json* recent = nullptr;
  const Json* bookmarks = nullptr;
  if (parsed->is_object()) {
    if (auto found = parsed->find("recent"); found != parsed->end()) recent = &*found;
    if (auto found = parsed->find("bookmarks"); found != parsed->end()) bookmarks = &*found;
  } else if (parsed->is_array() && parsed->size() <= 2) {
    if (parsed->size() > 0) recent = &(*parsed)[0];
    if (parsed->size() > 1) bookmarks = &(*parsed)[1];
  } else {
    return std::nullopt;
  }
  if (recent) {
    auto list = read_recent_list(*recent);
    if (!list) return std::nullopt;
    data.recent = std::move(*list);
  }
  if (bookmarks) {
    auto map = read_bookmarks(*bookmarks);
    if (!map) return std::nullopt;
    data.bookmarks = std::move(*map);
  }
  return data;
}

// A file that is missing, unreadable or refused gives the same result as an empty library.
LibraryData load_library(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return {};
  return parse_library_json(text).value_or(LibraryData{});
}

// Writes the object form; the member names must match those that read_recent_file and
// parse_library_json look up.
std::string write_library_json(const LibraryData& data) {
  Json recent = Json::array();
  for (const RecentFile& entry : data.recent) {
    recent.push_back({{"path", entry.path},
                      {"name", entry.name},
                      {"openedAt", entry.opened_at},
                      {"pageCount", entry.page_count},
                      {"lastPage", entry.last_page}});
  }
  Json bookmarks = Json::object();
  for (const auto& [path, pages] : data.bookmarks) bookmarks[path] = pages;
  Json library = {{"recent", std::move(recent)}, {"bookmarks", std::move(bookmarks)}};
  // With replace, bytes that are not valid UTF-8, which a path may contain, become replacement
  // characters; the default handler would throw.
  return library.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::vector<RecentFile> LibraryState::recent() const {
  std::lock_guard lock(mutex_);
  return data_.recent;
}

// Moves the path to the front with a new name, time and page count, and returns the last page it
// had, or 0 for an unknown path. Touching B in [A, B], where B was left at page 7, gives [B, A]
// and returns 7.
uint32_t LibraryState::touch(const std::string& path, const std::string& name, uint32_t page_count) {
  std::lock_guard lock(mutex_);
  const uint64_t now = seconds_since_1970();
  auto& recent = data_.recent;
  auto same_path = [&](const RecentFile& entry) { return entry.path == path; };
  auto first = std::find_if(recent.begin(), recent.end(), same_path);
  // Read before erase_if, which invalidates first.
  const uint32_t kept = first == recent.end() ? 0 : first->last_page;
  // Removes every entry with this path, since a list read from the file may hold several.
  std::erase_if(recent, same_path);
  recent.insert(recent.begin(), RecentFile{path, name, now, page_count, kept});
  // The insertion can pass the limit; the cut falls on the tail, where the entries touched longest
  // ago stand.
  if (recent.size() > kMaxRecentFiles) recent.resize(kMaxRecentFiles);
  save_locked();
  return kept;
}

// An unknown path adds no entry, and the page is stored without comparing it with the page count.
void LibraryState::set_last_page(const std::string& path, uint32_t page) {
  std::lock_guard lock(mutex_);
  auto first = std::find_if(data_.recent.begin(), data_.recent.end(),
                            [&](const RecentFile& entry) { return entry.path == path; });
  if (first != data_.recent.end()) first->last_page = page;
  save_locked();
}

// Only the recent list is changed; the path's bookmarks stay.
void LibraryState::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::erase_if(data_.recent, [&](const RecentFile& entry) { return entry.path == path; });
  save_locked();
}

void LibraryState::clear_recent() {
  std::lock_guard lock(mutex_);
  data_.recent.clear();
  save_locked();
}

std::vector<uint32_t> LibraryState::bookmarks(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // find, unlike operator[], adds no entry for a path without bookmarks.
  auto found = data_.bookmarks.find(path);
  return found == data_.bookmarks.end() ? std::vector<uint32_t>{} : found->second;
}

std::vector<uint32_t> LibraryState::toggle_bookmark(const std::string& path, uint32_t page) {
  std::lock_guard lock(mutex_);
  // Creates an empty list for a new path, so the first toggle takes the same route as later ones.
  auto& pages = data_.bookmarks[path];
  // Lists read from the file are taken as they stand; the search assumes
  // them ascending, as the program writes them.
  auto at = std::lower_bound(pages.begin(), pages.end(), page);
  // at is the first page not below the given one, so inserting there keeps the order: with [2, 5],
  // toggling 5 gives [2] and toggling 3 gives [2, 3, 5].
  if (at != pages.end() && *at == page) pages.erase(at);
  else pages.insert(at, page);
  // Copied before the erasures below, since either may destroy the list that pages refers to.
  std::vector<uint32_t> result = pages;
  if (pages.empty()) data_.bookmarks.erase(path);
  while (data_.bookmarks.size() > kMaxBookmarkedFiles) data_.bookmarks.erase(data_.bookmarks.begin());
  save_locked();
  return result;
}

// The caller must hold mutex_, as this takes no lock itself and reads data_. Failures are not
// reported: the change stays in memory, and the next save writes everything again.
void LibraryState::save_locked() const {
  const std::string text = write_library_json(data_);
  // A bare file name has no parent path, so there is no folder to create.
  if (file_.has_parent_path()) {
    // The error_code form does not throw for a folder that cannot be made; the write below is
    // still tried.
    std::error_code ignored;
    fs::create_directories(file_.parent_path(), ignored);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  (void)write_file_atomic(file_, std::span<const uint8_t>(bytes, text.size()));
}
