#pragma once
// Finding a query in the text of one page: the matching that search runs on
// every page and that other features use with the same options to mark text.
// White space runs match any white space run; without match_case both sides
// compare in lower case; with whole_word a match may not begin or end inside
// a word. A word broken by a hyphen at a line end matches as the whole word.
// Matches do not overlap.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/text/page_text.h"

struct SearchHit {
  uint32_t page = 0;
  // Ordinal of the hit among the hits of its page.
  uint32_t index = 0;
  // The boxes of the matched characters, one rectangle per line.
  std::vector<Rect> rects;
  // Up to 32 page characters before and after the match, and the match
  // itself as it stands in the page (context_text).
  std::string before;
  std::string matched;
  std::string after;
};

struct NormalizedText {
  std::u32string chars;
  // For each normalised character, the index of the source character it
  // came from (for a space: the first character of its white space run).
  std::vector<uint32_t> sources;
};

// Leading white space dropped, every white space run made one space, a
// line-end hyphen and the white space after it dropped, and (unless match_case) every character replaced by the first character of
// its lower-case mapping.
NormalizedText normalize_for_search(std::u32string_view chars, bool match_case);
// The same into out, reusing its buffers.
void normalize_for_search(std::u32string_view chars, bool match_case, NormalizedText& out);

// A query normalised once for every page it is matched against: normalised
// like page text, with its trailing white space removed.
struct SearchQuery {
  std::u32string chars;
  bool match_case = false;
  bool whole_word = false;
};

SearchQuery prepare_search_query(std::u32string_view query, bool match_case, bool whole_word);

// Every match of query in the page's text, in page order. A query that is
// empty or only white space finds nothing; a page with fewer characters than
// the normalised query is not looked at.
std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, const SearchQuery& query);
// The same with the page's normalised text written into scratch, whose
// buffers a search of many pages reuses.
std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, const SearchQuery& query,
                                    NormalizedText& scratch);
std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, std::u32string_view query,
                                    bool match_case, bool whole_word);

// The smallest rectangle holding both; an empty one gives the other.
Rect union_rect(const Rect& a, const Rect& b);

// The characters as UTF-8 as a reader sees them (shown_char), each white
// space character written as a space, and none right after a line-end hyphen
// (a broken word reads "se-quence").
std::string context_text(std::u32string_view chars);

// {"page", "index", "rects", "before", "matched", "after"}
Json search_hit_json(const SearchHit& hit);
