/*
 * Turns a split request into lists of pages and file names. split_mode_from_json picks the mode,
 * then one of the three split functions builds the parts, converting typed 1-based numbers to
 * 0-based indices on the way. The naming functions clean text for use in a file name and join
 * stem, part number and title. The parts may overlap or leave pages out when they come from typed
 * ranges.
 */
#include "pdf/pages/split_plan.h"

#include <algorithm>
#include <charconv>

#include "lib/unicode_text.h"

namespace {

// end is exclusive; when it is not above first the run is empty, and the test keeps the unsigned
// subtraction from wrapping.
std::vector<uint32_t> page_run(uint32_t first, uint32_t end) {
  std::vector<uint32_t> pages;
  pages.reserve(end > first ? end - first : 0);
  for (uint32_t page = first; page < end; ++page) pages.push_back(page);
  return pages;
}

std::string_view trim_ascii(std::string_view text) {
  // Range items are typed text: the white space users type around numbers.
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// A 1-based page number: decimal digits with an optional "+", fitting 32
// bits.
std::optional<uint32_t> page_number(std::string_view text) {
  text = trim_ascii(text);
  // from_chars accepts no "+", so one is taken off by hand. "+5" gives 5, while "++5", "+ 5" and
  // "+" alone fail.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: the first catches missing digits and values above 32 bits, the second
  // trailing text, as in "3x".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<SplitPart> range_part(std::string_view item, uint32_t page_count) {
  // Splits at the first dash only. "-3" fails because nothing stands before it, and "2-3-4"
  // because "3-4" is not a number.
  const size_t dash = item.find('-');
  const auto first = page_number(dash == std::string_view::npos ? item : item.substr(0, dash));
  if (!first) return std::nullopt;
  uint32_t last = *first;
  if (dash != std::string_view::npos) {
    const std::string_view rest = item.substr(dash + 1);
    if (trim_ascii(rest).empty()) {
      // An open end such as "8-" runs to the last page.
      last = page_count;
    } else {
      const auto parsed = page_number(rest);
      if (!parsed) return std::nullopt;
      last = *parsed;
    }
  }
  // Must come before page_run: it rules out page 0, which would wrap in *first - 1, and caps the
  // run at the document's length before memory is reserved.
  if (*first < 1 || *first > last || last > page_count) return std::nullopt;
  // The 1-based inclusive last is also the 0-based exclusive end: "2-4" becomes page_run(1, 4),
  // the indices 1, 2, 3.
  return SplitPart{page_run(*first - 1, last), std::nullopt};
}

// A null value counts as a missing field. object must already be known to be a JSON object.
std::expected<std::string, std::string> required_text(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::unexpected(std::string("missing field `") + key + "`");
  return json_to<std::string>(*found);
}

}  // namespace

std::expected<SplitMode, std::string> split_mode_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "internally tagged enum SplitMode"));
  auto tag = required_text(value, "mode");
  if (!tag) return std::unexpected(tag.error());
  if (*tag == "ranges") {
    auto ranges = required_text(value, "ranges");
    if (!ranges) return std::unexpected(ranges.error());
    return SplitByRanges{std::move(*ranges)};
  }
  if (*tag == "every") {
    auto pages = value.find("pages");
    if (pages == value.end() || pages->is_null()) return std::unexpected(std::string("missing field `pages`"));
    auto count = json_to<uint32_t>(*pages);
    if (!count) return std::unexpected(count.error());
    // A count of 0 gets through here and is refused by split_every.
    return SplitEvery{*count};
  }
  if (*tag == "bookmarks") return SplitByBookmarks{};
  return std::unexpected("unknown variant `" + *tag + "`, expected one of `ranges`, `every`, `bookmarks`");
}

Result<std::vector<SplitPart>> split_every(uint32_t page_count, uint32_t pages_per_part) {
  if (pages_per_part == 0) return fail(command_error("INVALID_RANGES"));
  std::vector<SplitPart> parts;
  // Counted in 64 bits so that adding pages_per_part cannot wrap. 10 pages by 4 give the indices
  // 0..3, 4..7 and 8..9.
  for (uint64_t first = 0; first < page_count; first += pages_per_part) {
    const auto end = static_cast<uint32_t>(std::min<uint64_t>(first + pages_per_part, page_count));
    parts.push_back({page_run(static_cast<uint32_t>(first), end), std::nullopt});
  }
  return parts;
}

Result<std::vector<SplitPart>> split_by_ranges(uint32_t page_count, std::string_view text) {
  std::vector<SplitPart> parts;
  size_t start = 0;
  // start may equal the size: that is the empty item after a trailing separator, or an empty text.
  // After the last item start is size + 1, which ends the loop.
  while (start <= text.size()) {
    const size_t separator = text.find_first_of(",;", start);
    const size_t end = separator == std::string_view::npos ? text.size() : separator;
    const std::string_view item = trim_ascii(text.substr(start, end - start));
    if (!item.empty()) {
      auto part = range_part(item, page_count);
      if (!part) return fail(command_error("INVALID_RANGES"));
      // Parts are not compared with each other, so "2-3, 3" puts page 3 into both files.
      parts.push_back(std::move(*part));
    }
    start = end + 1;
  }
  if (parts.empty()) return fail(command_error("INVALID_RANGES"));
  return parts;
}

Result<std::vector<SplitPart>> split_by_bookmarks(uint32_t page_count, std::vector<BookmarkMark> marks) {
  // The sort has to be stable: bookmarks on the same page keep their outline order, and unique
  // below keeps the first of them.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const BookmarkMark& a, const BookmarkMark& b) { return a.page < b.page; });
  // The first bookmark on a page names its part.
  marks.erase(std::unique(marks.begin(), marks.end(),
                          [](const BookmarkMark& a, const BookmarkMark& b) { return a.page == b.page; }),
              marks.end());
  if (marks.empty()) return fail(command_error("NO_BOOKMARKS"));
  // Pages before the first bookmark would otherwise be in no part. With 10 pages and bookmarks at
  // indices 6 and 2, the parts are 0..1, 2..5 and 6..9.
  if (marks.front().page != 0) marks.insert(marks.begin(), BookmarkMark{0, ""});

  std::vector<SplitPart> parts;
  for (size_t i = 0; i < marks.size(); ++i) {
    const uint32_t end = i + 1 < marks.size() ? marks[i + 1].page : page_count;
    SplitPart part{page_run(marks[i].page, end), std::nullopt};
    // An empty title stays unset, so split_part_name adds no blank after the number.
    if (!marks[i].title.empty()) part.title = marks[i].title;
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string sanitize_file_name(std::string_view text) {
  // Works on code points, because bytes 0x80 to 0x9F occur inside longer UTF-8 sequences and would
  // be mistaken for control characters.
  std::u32string characters = decode_utf8(text);
  for (char32_t& c : characters) {
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    if (control || std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos) c = U' ';
  }
  std::u32string collapsed = decode_utf8(collapse_white_space(encode_utf8(characters)));
  // Cut after collapsing, so blanks that were merged do not use up the limit, and by code point,
  // so no character is split in the middle.
  if (collapsed.size() > 60) collapsed.resize(60);
  return encode_utf8(collapsed);
}

// The order of the loops matters: "a.PDF.pdf" becomes "a", but "a.pdf.PDF" becomes "a.pdf". Other
// spellings such as ".Pdf" stay.
std::string split_file_stem(std::string_view document_name) {
  while (document_name.ends_with(".pdf")) document_name.remove_suffix(4);
  while (document_name.ends_with(".PDF")) document_name.remove_suffix(4);
  return sanitize_file_name(document_name);
}

std::string split_part_name(std::string_view stem, size_t number, const std::optional<std::string>& title) {
  std::string name = std::string(stem) + "-" + std::to_string(number);
  if (title) name += " " + sanitize_file_name(*title);
  return name;
}
