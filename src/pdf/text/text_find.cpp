/*
 * Finds a query in a page by bringing both to the same normalised form and searching there, then
 * maps each match back to the page's own characters. The query is prepared once; a page is
 * normalised into a NormalizedText whose sources link each kept character to its page index.
 * Rectangles, matched text and context are taken from the page through those indexes, so they keep
 * the page's own case and hyphens. A search of many pages can pass one scratch buffer, which each
 * call overwrites.
 */
#include "pdf/text/text_find.h"

#include <algorithm>

#include "lib/unicode_text.h"
#include "pdf/text/shown_text.h"

namespace {

constexpr size_t kContextChars = 32;

// Boxes of the page characters first..last, merged into the previous
// rectangle while they overlap it vertically by half the smaller height.
std::vector<Rect> line_rects(const PageText& text, size_t first, size_t last) {
  // Only the last rectangle is compared. After a box at y 100 with height 10, one at y 104 with
  // height 8 overlaps it by 6, which is 0.75 of the smaller height, so the two merge into 100 to
  // 112. A next box at y 112 overlaps that by nothing and starts a new rectangle.
  std::vector<Rect> rects;
  for (size_t i = first; i <= last; ++i) {
    const Rect& box = text.boxes[i];
    if (box.empty()) continue;
    if (!rects.empty()) {
      Rect& previous = rects.back();
      const float smaller = std::min(previous.h, box.h);
      if (smaller > 0) {
        const float overlap =
            std::max(0.0f, (std::min(previous.y + previous.h, box.y + box.h) - std::max(previous.y, box.y)) /
                               smaller);
        if (overlap >= 0.5f) {
          previous = union_rect(previous, box);
          continue;
        }
      }
    }
    rects.push_back(box);
  }
  return rects;
}

// A match edge cuts a word when the characters on both sides of it are word characters: "cat" in
// "concat" is cut at its start. An edge at the start or end of the text cuts nothing. The length
// must be at least 1 and the match must lie within t.
bool cuts_a_word(const std::u32string& t, size_t h, size_t length) {
  const bool starts_inside = h > 0 && is_word_char(t[h - 1]) && is_word_char(t[h]);
  const bool ends_inside =
      h + length < t.size() && is_word_char(t[h + length]) && is_word_char(t[h + length - 1]);
  return starts_inside || ends_inside;
}

}  // namespace

NormalizedText normalize_for_search(std::u32string_view chars, bool match_case) {
  NormalizedText out;
  normalize_for_search(chars, match_case, out);
  return out;
}

void normalize_for_search(std::u32string_view chars, bool match_case, NormalizedText& out) {
  // Written through indexes into buffers sized for the whole page (the text
  // never grows), with ASCII decided inline: a repeated search of a large
  // document spends most of its time here.
  out.chars.resize(chars.size());
  out.sources.resize(chars.size());
  char32_t* to = out.chars.data();
  uint32_t* from = out.sources.data();
  size_t n = 0;
  // A line-end hyphen is dropped, with any white space after it, so that the
  // two halves of the broken word read as one word.
  bool joining = false;
  // "se", U+0002, CR, LF, "quence" becomes "sequence" with sources 0, 1, 5, 6 and so on, so a
  // match across the break still covers both halves on the page.
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    bool white;
    if (c < 0x80) {
      if (c == 0x0002) {  // the ASCII line-end hyphen marker
        joining = true;
        continue;
      }
      white = c <= 0x20 || c == 0x7F;  // control characters read as white space
      if (!white && !match_case && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    } else {
      if (is_line_end_hyphen(c)) {
        joining = true;
        continue;
      }
      c = shown_char(c);
      white = is_white_space(c);
      if (!white && !match_case) c = lower_case_first(c);
    }
    if (white) {
      // A white space run is kept as its first character only, whose index is already in sources;
      // n == 0 drops leading white space and also guards the read of to[n - 1].
      if (joining || n == 0 || to[n - 1] == U' ') continue;
      c = U' ';
    } else {
      joining = false;
    }
    to[n] = c;
    from[n] = static_cast<uint32_t>(i);
    ++n;
  }
  out.chars.resize(n);
  out.sources.resize(n);
}

SearchQuery prepare_search_query(std::u32string_view query, bool match_case, bool whole_word) {
  SearchQuery prepared{normalize_for_search(query, match_case).chars, match_case, whole_word};
  while (!prepared.chars.empty() && prepared.chars.back() == U' ') prepared.chars.pop_back();
  return prepared;
}

std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, std::u32string_view query,
                                    bool match_case, bool whole_word) {
  return find_in_page(text, page, prepare_search_query(query, match_case, whole_word));
}

std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, const SearchQuery& query) {
  NormalizedText scratch;
  return find_in_page(text, page, query, scratch);
}

std::vector<SearchHit> find_in_page(const PageText& text, uint32_t page, const SearchQuery& query,
                                    NormalizedText& normalized) {
  const std::u32string& q = query.chars;
  const bool whole_word = query.whole_word;
  std::vector<SearchHit> hits;
  // Normalising never lengthens text, so a shorter page cannot hold the query.
  if (q.empty() || text.chars.size() < q.size()) return hits;

  normalize_for_search(text.chars, query.match_case, normalized);
  const std::u32string& t = normalized.chars;
  const std::u32string_view haystack(t);
  size_t h = 0;
  while (h + q.size() <= t.size()) {
    const size_t found = haystack.find(q, h);
    if (found == std::u32string_view::npos) break;
    h = found;
    if (whole_word && cuts_a_word(t, h, q.size())) {
      // A rejected place moves the search on by one character, not by the query's length, because
      // a whole-word match may begin inside the rejected one.
      h += 1;
      continue;
    }
    const size_t start = normalized.sources[h];
    // A query from prepare_search_query does not end in a space, so this is the index of a visible
    // character, not of the start of a white space run.
    const size_t last = normalized.sources[h + q.size() - 1];
    const std::u32string_view chars(text.chars);
    // Compared before subtracting because the indexes are unsigned: start 40 gives 8, while start
    // 20 gives 0 instead of wrapping round.
    const size_t before_start = start > kContextChars ? start - kContextChars : 0;
    const size_t after_end = std::min(chars.size(), last + 1 + kContextChars);

    SearchHit hit;
    hit.page = page;
    hit.index = static_cast<uint32_t>(hits.size());
    hit.rects = line_rects(text, start, last);
    hit.before = context_text(chars.substr(before_start, start - before_start));
    hit.matched = context_text(chars.substr(start, last + 1 - start));
    hit.after = context_text(chars.substr(last + 1, after_end - (last + 1)));
    hits.push_back(std::move(hit));
    // Going on after the whole match keeps hits apart: "aa" in "aaaa" is found at 0 and 2, not at
    // 1.
    h += q.size();
  }
  return hits;
}

Rect union_rect(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const float x = std::min(a.x, b.x);
  const float y = std::min(a.y, b.y);
  return Rect{x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

std::string context_text(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  bool after_hyphen = false;
  for (char32_t c : chars) {
    const char32_t shown = shown_char(c);
    const bool white = is_white_space(shown);
    // The flag stays set on this path, so the whole white space run after the hyphen is dropped,
    // not just its first character.
    if (white && after_hyphen) continue;
    after_hyphen = is_line_end_hyphen(c);
    append_utf8(out, white ? U' ' : shown);
  }
  return out;
}

Json search_hit_json(const SearchHit& hit) {
  Json json = Json::object();
  json["page"] = hit.page;
  json["index"] = hit.index;
  json["rects"] = write_rect_list_json(hit.rects);
  json["before"] = hit.before;
  json["matched"] = hit.matched;
  json["after"] = hit.after;
  return json;
}
