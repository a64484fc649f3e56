#pragma once
// Finding what to redact in page text: the search term, the preset kinds of
// personal data (e-mail addresses, telephone numbers, payment card numbers,
// web addresses) and the user's own regular expression, each finding turned
// into a redaction mark; and the rectangles of character ranges of a text
// selection. Pure functions over PageText; the engine and job parts live in
// find_redactions.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/redact/redaction_marks.h"
#include "pdf/text/page_text.h"

enum class FindPreset { email, phone, card, url };

struct FindQuery {
  std::optional<std::string> text;
  std::optional<std::string> pattern;
  std::vector<FindPreset> presets;
  bool match_case = false;
  bool whole_word = false;
  // None or empty: every page.
  std::optional<std::vector<uint32_t>> pages;
};

// Every key optional; null counts as absent for "text", "pattern" and
// "pages" and is an error for the others; a preset other than "email",
// "phone", "card" and "url" is an error. Presets are kept once each, in the
// order they first appear, so a query naming one preset thousands of times
// costs no more than naming it once.
template <> std::expected<FindQuery, std::string> json_to<FindQuery>(const Json& value);

// Which check runs on a match after the expression matched.
enum class MatcherKind { email, phone, card, url, pattern };

struct Matcher {
  // The preset's word or "pattern": the source of the marks it makes.
  std::string name;
  MatcherKind kind = MatcherKind::pattern;
  std::unique_ptr<RE2> expression;
};

using SharedMatchers = std::shared_ptr<const std::vector<Matcher>>;

// Limits of one compiled expression: program and lazily built automaton
// together (RE2 gives two thirds of its budget to the automaton cache).
inline constexpr int64_t kPatternProgramBytes = 10 << 20;
inline constexpr int64_t kPatternCacheBytes = 4 << 20;

// The expression as RE2 reads it, with \d, \s, \w and \b standing for
// their Unicode classes; case folded unless match_case. "INVALID_PATTERN"
// (code and message) for a syntax error or a program beyond its limit.
Result<std::unique_ptr<RE2>> compile_pattern(const std::string& expression, bool match_case);

// One matcher per distinct preset, in order of first appearance (always
// ignoring case), then "pattern" when the query has a non-empty pattern.
// "INVALID_PATTERN".
Result<std::vector<Matcher>> compile_matchers(const FindQuery& query);

// The Luhn check over ASCII digits: every second digit from the end doubled
// (minus 9 from 10 on), the sum a multiple of 10.
bool luhn_valid(std::string_view digits);

// The marks of one page: search-term hits (source "search") first, then the
// matches of each matcher in order; a character range found twice by the
// matchers gives one mark, the earlier matcher's.
std::vector<Mark> find_marks_in_page(const PageText& text, uint32_t page, const FindQuery& query,
                                     const std::vector<Matcher>& matchers);

// The marks of the value a form field shows in one widget, found as
// find_marks_in_page finds them in a page's text; each covers the whole
// widget (its rectangle in view space), which redaction then removes.
std::vector<Mark> find_marks_in_widget(std::string_view value, const Rect& widget, uint32_t page,
                                       const FindQuery& query, const std::vector<Matcher>& matchers);

// The rectangles of each [start, end) range, characters of one line (or of
// one stacked column) merged, ranges never merged with each other. Ends
// beyond the text are lowered; empty ranges give nothing.
std::vector<Rect> char_range_rects(const std::vector<Rect>& boxes,
                                   const std::vector<std::pair<uint32_t, uint32_t>>& ranges);
