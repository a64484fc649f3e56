#pragma once
// The library of recently opened files and per-file page bookmarks, kept in
// memory behind one mutex and written whole to "library.json" in the
// application data folder after every change. Files are identified by their
// path text, compared byte for byte; the PDF files themselves are never read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kLibraryFileName = "library.json";
inline constexpr size_t kMaxRecentFiles = 30;
inline constexpr size_t kMaxBookmarkedFiles = 500;

struct RecentFile {
  std::string path;
  std::string name;
  uint64_t opened_at = 0;  // seconds since 1970 at the last touch
  uint32_t page_count = 0;
  uint32_t last_page = 0;  // 0-based

  bool operator==(const RecentFile&) const = default;
};

struct LibraryData {
  std::vector<RecentFile> recent;  // most recent first
  // Page lists by path, paths in byte order. Lists written by the program
  // are ascending, free of repeats and never empty.
  std::map<std::string, std::vector<uint32_t>> bookmarks;
};

// Reads the library file's text: an object {"recent": [...], "bookmarks":
// {...}} (either key may be missing, other keys are ignored; entries may
// also be arrays in field order, and the top level an array of up to two
// values). None when the text is not one such JSON value followed only by
// white space, or when a key repeats (except a path inside "bookmarks", whose
// last list wins).
std::optional<LibraryData> parse_library_json(std::string_view text);

// The library file at path, or the empty library when it is missing,
// unreadable or malformed. Never writes.
LibraryData load_library(const std::filesystem::path& path);

// The library as the file holds it: JSON indented by two spaces, keys in
// field order, no line break after the final brace.
std::string write_library_json(const LibraryData& data);

// The shared state of the library commands ("library"). Every change
// rewrites the file (creating its folder first) while the lock is held; a
// failure to write is ignored and the change stays in memory.
class LibraryState {
 public:
  LibraryState(std::filesystem::path file, LibraryData data)
      : file_(std::move(file)), data_(std::move(data)) {}

  const std::filesystem::path& file() const { return file_; }

  std::vector<RecentFile> recent() const;
  // Moves path to the front with a new name, page count and opening time,
  // keeping the last page of its first entry; answers that page (0 for a new
  // file). Keeps the 30 most recent entries.
  uint32_t touch(const std::string& path, const std::string& name, uint32_t page_count);
  // Sets the last page of path's first entry, if any. Writes in every case.
  void set_last_page(const std::string& path, uint32_t page);
  // Removes every entry of path; bookmarks stay. Writes in every case.
  void forget(const std::string& path);
  void clear_recent();

  std::vector<uint32_t> bookmarks(const std::string& path) const;
  // Adds page to path's list, or removes it when present; answers the list
  // after the change. Keeps at most 500 paths, dropping the first in byte
  // order (possibly path itself: the answer is still the list it would hold).
  std::vector<uint32_t> toggle_bookmark(const std::string& path, uint32_t page);

 private:
  void save_locked() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  LibraryData data_;
};
