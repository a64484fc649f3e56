#pragma once
// Which pages go into which file when a document is split, and how the files
// are named. Pure functions: no engine, no files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"

// One file per range of the text ("1-3, 5; 8-": 1-based page numbers).
struct SplitByRanges {
  std::string ranges;
};
// One file per run of this many pages.
struct SplitEvery {
  uint32_t pages = 0;
};
// One file per top-level bookmark that leads to a page.
struct SplitByBookmarks {};

using SplitMode = std::variant<SplitByRanges, SplitEvery, SplitByBookmarks>;

// The "mode" argument: {"mode": "ranges", "ranges": text}, {"mode": "every",
// "pages": n} or {"mode": "bookmarks"}; other keys are ignored. The error is
// the shell's argument text.
std::expected<SplitMode, std::string> split_mode_from_json(const Json& value);

// One file to be written.
struct SplitPart {
  // 0-based, ascending and consecutive; may be empty (no file is written).
  std::vector<uint32_t> pages;
  // The bookmark title the file name carries.
  std::optional<std::string> title;
};

// page_count / pages_per_part parts, rounded up. "INVALID_RANGES" for 0.
Result<std::vector<SplitPart>> split_every(uint32_t page_count, uint32_t pages_per_part);

// Items separated by "," or ";", each "a", "a-b" or "a-" (white space around
// the numbers allowed, an optional "+"), 1 <= a <= b <= page_count, kept in
// the given order; empty items are skipped. "INVALID_RANGES" for any item
// that breaks this, or when there is no item at all.
Result<std::vector<SplitPart>> split_by_ranges(uint32_t page_count, std::string_view text);

struct BookmarkMark {
  uint32_t page = 0;
  std::string title;
};

// marks: the top-level bookmarks that lead to a page, in outline order. The
// first bookmark on each page starts a part that runs to the next one; an
// untitled part comes first when no bookmark is on page 0. "NO_BOOKMARKS"
// when marks is empty.
Result<std::vector<SplitPart>> split_by_bookmarks(uint32_t page_count, std::vector<BookmarkMark> marks);

// Control characters and \ / : * ? " < > | become blanks, white-space runs
// one blank (none at either end), then the first 60 characters are kept.
std::string sanitize_file_name(std::string_view text);

// The stem of split files: the document's name with every trailing ".pdf",
// then every trailing ".PDF" removed, cleaned by sanitize_file_name.
std::string split_file_stem(std::string_view document_name);

// "report-2" or "report-2 Chapter One" (the title cleaned).
std::string split_part_name(std::string_view stem, size_t number, const std::optional<std::string>& title);
