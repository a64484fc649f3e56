/*
 * Turns a search query into redaction marks on page text. The JSON query is read into a FindQuery,
 * its presets and pattern are compiled to RE2 matchers, and these run over a UTF-8 copy of the
 * page that maps every byte back to a character index. A match that passes the check for its kind
 * becomes a character range, and the range becomes merged rectangles taken from the character
 * boxes. Form field values take the same path, with the widget's rectangle standing in for the box
 * of each character.
 */
#include "pdf/redact/find/redaction_find.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/text/text_find.h"

namespace {

constexpr const char* kEmailExpression =
    R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,})";
// The three digit groups at the end are required and hold 8 to 12 digits; country code and
// bracketed prefix are optional. "+49 (0)30 1234 5678" matches with 13 digits. The longest form
// reaches 19, which passes_check cuts back to 15.
constexpr const char* kPhoneExpression =
    R"((?:\+\d{1,3}[ .\-]?)?(?:\(\d{1,4}\)[ .\-]?)?\d{2,4}[ .\-]?\d{3,4}[ .\-]?\d{3,4})";
// 12 to 18 digits, each with an optional blank or hyphen after it, and a final digit: 13 to 19 in
// all, the range passes_check asks for.
constexpr const char* kCardExpression = R"(\b(?:\d[ \-]?){12,18}\d\b)";
// The last character may not be sentence punctuation, so a full stop or comma after an address
// stays outside the match.
constexpr const char* kUrlExpression = R"((?:https?://|www\.)[^\s<>()]+[^\s<>().,;:!?])";

struct PresetRow {
  FindPreset preset;
  const char* word;
  MatcherKind kind;
  const char* expression;
};

constexpr PresetRow kPresets[] = {
    {FindPreset::email, "email", MatcherKind::email, kEmailExpression},
    {FindPreset::phone, "phone", MatcherKind::phone, kPhoneExpression},
    {FindPreset::card, "card", MatcherKind::card, kCardExpression},
    {FindPreset::url, "url", MatcherKind::url, kUrlExpression},
};

// Each preset has a row in the table; the first row is returned only for a value outside it.
const PresetRow& preset_row(FindPreset preset) {
  for (const PresetRow& row : kPresets) {
    if (row.preset == preset) return row;
  }
  return kPresets[0];
}

// RE2 reads \d, \s and \w as ASCII classes; users and the presets mean the
// Unicode ones. Outside a bracket class each becomes a class of its own,
// inside one its members are spliced in. Negated forms inside a bracket
// class have no spliceable form and keep RE2's reading.
constexpr const char* kDigitMembers = R"(\p{Nd})";
constexpr const char* kSpaceMembers = R"(\t\n\v\f\r\x{85}\p{Z})";
constexpr const char* kWordMembers = R"(\p{L}\p{Mn}\p{Nd}\p{Pc})";

// Rewrites the expression in one pass, tracking whether it is inside a bracket class. For example,
// \d+[\d,] becomes [\p{Nd}]+[\p{Nd},]: the first \d gets brackets of its own, the second adds its
// members to the class already open.
std::string unicode_classes(const std::string& expression) {
  std::string out;
  out.reserve(expression.size() + 16);
  bool in_class = false;
  size_t class_start = 0;
  for (size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if (c == '\\' && i + 1 < expression.size()) {
      const char next = expression[++i];
      // Text between \Q and \E is literal, so it is copied unchanged, up to the end when \E is
      // absent. Here i stands on the Q, so i - 1 is the backslash.
      if (next == 'Q') {
        const size_t end = expression.find("\\E", i + 1);
        const size_t stop = end == std::string::npos ? expression.size() : end + 2;
        out.append(expression, i - 1, stop - (i - 1));
        i = stop - 1;
        continue;
      }
      const char* members = next == 'd' || next == 'D'   ? kDigitMembers
                            : next == 's' || next == 'S' ? kSpaceMembers
                            : next == 'w' || next == 'W' ? kWordMembers
                                                         : nullptr;
      const bool negated = next == 'D' || next == 'S' || next == 'W';
      if (!members || (in_class && negated)) {
        out += '\\';
        out += next;
      } else if (in_class) {
        out += members;
      } else {
        out += negated ? "[^" : "[";
        out += members;
        out += ']';
      }
      continue;
    }
    if (in_class) {
      // A named class such as [:alpha:] is copied whole; otherwise its "]" would be taken for the
      // end of the surrounding class.
      if (c == '[' && i + 1 < expression.size() && expression[i + 1] == ':') {
        const size_t end = expression.find(":]", i + 2);
        if (end != std::string::npos) {
          out.append(expression, i, end + 2 - i);
          i = end + 1;
          continue;
        }
      }
      // A "]" first in the class (after an optional "^") is a member.
      if (c == ']' && i > class_start) in_class = false;
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      class_start = i + 1;
      if (class_start < expression.size() && expression[class_start] == '^') ++class_start;
      if (class_start < expression.size() && expression[class_start] == ']') {
        // Copy the leading member now so it does not close the class.
        out.append(expression, i, class_start + 1 - i);
        i = class_start;
        ++class_start;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The characters with the Unicode White_Space property.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Trims decoded characters, not bytes, so that multi-byte blanks such as U+00A0 or U+3000 go as
// well. Text of blanks alone becomes empty.
std::string trim_ascii_and_unicode(std::string_view text) {
  std::u32string chars = decode_utf8(text);
  size_t begin = 0, end = chars.size();
  while (begin < end && is_white(chars[begin])) ++begin;
  while (end > begin && is_white(chars[end - 1])) --end;
  return encode_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

size_t ascii_digit_count(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// Second test for kinds whose expression accepts too much: a phone number needs 8 to 15 digits, a
// card number 13 to 19 and a valid Luhn sum. The other kinds pass as matched.
bool passes_check(MatcherKind kind, std::string_view match) {
  if (kind == MatcherKind::phone) {
    const size_t digits = ascii_digit_count(match);
    return digits >= 8 && digits <= 15;
  }
  if (kind == MatcherKind::card) {
    std::string digits;
    for (char c : match) {
      if (c >= '0' && c <= '9') digits += c;
    }
    return digits.size() >= 13 && digits.size() <= 19 && luhn_valid(digits);
  }
  return true;
}

// True for empty text too.
bool only_white(std::string_view text) {
  for (char32_t c : decode_utf8(text)) {
    if (!is_white(c)) return false;
  }
  return true;
}

// The page's characters as UTF-8 (CR and LF as blanks) with, for every byte
// and the end, the index of the character it belongs to.
struct Haystack {
  std::string text;
  std::vector<uint32_t> char_at;
};

// For "é1" the text is three bytes and char_at is {0, 0, 1, 2}. Replacing line ends one for one
// keeps the character indices, and lets an expression that allows a blank match across a line
// break.
Haystack build_haystack(const PageText& page) {
  Haystack haystack;
  haystack.text.reserve(page.chars.size());
  haystack.char_at.reserve(page.chars.size() + 1);
  for (size_t i = 0; i < page.chars.size(); ++i) {
    char32_t c = page.chars[i];
    if (c == U'\r' || c == U'\n') c = U' ';
    const size_t before = haystack.text.size();
    append_utf8(haystack.text, c);
    haystack.char_at.insert(haystack.char_at.end(), haystack.text.size() - before, static_cast<uint32_t>(i));
  }
  // The extra entry gives a match that ends with the text a valid exclusive end.
  haystack.char_at.push_back(static_cast<uint32_t>(page.chars.size()));
  return haystack;
}

// These four helpers take y as growing downwards: the bottom edge is y + h.
float top(const Rect& r) { return r.y; }
float bottom(const Rect& r) { return r.y + r.h; }
float left(const Rect& r) { return r.x; }
float right(const Rect& r) { return r.x + r.w; }

// Decides whether two boxes belong to one run. On a line, they must overlap vertically by at least
// half the smaller height: heights 10 and 8 need an overlap of 4. The horizontal distance does not
// count, so wide word gaps still merge.
bool joins(const Rect& last, const Rect& next) {
  const float smaller_height = std::min(last.h, next.h);
  if (smaller_height > 0) {
    const float overlap = std::min(bottom(last), bottom(next)) - std::max(top(last), top(next));
    if (overlap / smaller_height >= 0.5f) return true;
  }
  // Stacked characters: at least half the smaller width must overlap, and the vertical gap may not
  // exceed the larger width. With both 10 wide, a gap of 8 joins and one of 12 does not.
  const float smaller_width = std::min(last.w, next.w);
  if (smaller_width > 0) {
    const float overlap = std::max(0.0f, std::min(right(last), right(next)) - std::max(left(last), left(next)));
    // The larger difference is the gap whichever box is above; it is negative when they overlap
    // vertically.
    const float gap = std::max(top(next) - bottom(last), top(last) - bottom(next));
    if (overlap / smaller_width >= 0.5f && gap <= std::max(last.w, next.w)) return true;
  }
  return false;
}

}  // namespace

template <>
std::expected<FindQuery, std::string> json_to<FindQuery>(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct FindQuery"));
  FindQuery query;
  // Leaves the field unset when the key is absent or null, so callers see no difference between
  // the two.
  auto text_of = [&](const char* key, std::optional<std::string>& out) -> std::expected<void, std::string> {
    auto found = value.find(key);
    if (found == value.end() || found->is_null()) return {};
    auto text = json_to<std::string>(*found);
    if (!text) return std::unexpected(text.error());
    out = std::move(*text);
    return {};
  };
  if (auto read = text_of("text", query.text); !read) return std::unexpected(read.error());
  if (auto read = text_of("pattern", query.pattern); !read) return std::unexpected(read.error());
  if (auto found = value.find("presets"); found != value.end()) {
    if (!found->is_array()) return std::unexpected(invalid_type(*found, "a sequence"));
    for (const Json& item : *found) {
      auto word = json_to<std::string>(item);
      if (!word) return std::unexpected(word.error());
      const PresetRow* row = nullptr;
      for (const PresetRow& candidate : kPresets) {
        if (*word == candidate.word) row = &candidate;
      }
      if (!row) {
        return std::unexpected("unknown variant `" + *word + "`, expected one of `email`, `phone`, `card`, `url`");
      }
      // A repeated preset finds nothing new (the earlier one already holds
      // every range), so each is kept once, where it first appears.
      if (std::find(query.presets.begin(), query.presets.end(), row->preset) == query.presets.end()) {
        query.presets.push_back(row->preset);
      }
    }
  }
  // An absent flag keeps its default of false; null reaches json_to<bool> like any other value.
  for (auto [key, out] : {std::pair{"matchCase", &query.match_case}, std::pair{"wholeWord", &query.whole_word}}) {
    auto found = value.find(key);
    if (found == value.end()) continue;
    auto flag = json_to<bool>(*found);
    if (!flag) return std::unexpected(flag.error());
    *out = *flag;
  }
  if (auto found = value.find("pages"); found != value.end() && !found->is_null()) {
    auto pages = json_to<std::vector<uint32_t>>(*found);
    if (!pages) return std::unexpected(pages.error());
    query.pages = std::move(*pages);
  }
  return query;
}

Result<std::unique_ptr<RE2>> compile_pattern(const std::string& expression, bool match_case) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(match_case);
  options.set_log_errors(false);
  // RE2 takes one budget for everything, here 14 MiB. An expression whose program outgrows its
  // share, for instance through large nested repeats, fails to compile and is reported like a
  // syntax error.
  options.set_max_mem(kPatternProgramBytes + kPatternCacheBytes);
  auto compiled = std::make_unique<RE2>(unicode_classes(expression), options);
  if (!compiled->ok()) return fail(command_error("INVALID_PATTERN"));
  return compiled;
}

Result<std::vector<Matcher>> compile_matchers(const FindQuery& query) {
  std::vector<Matcher> matchers;
  // Also covers a query that was not built by json_to and may still hold repeats.
  std::set<FindPreset> compiled;
  for (FindPreset preset : query.presets) {
    if (!compiled.insert(preset).second) continue;
    const PresetRow& row = preset_row(preset);
    auto compiled = compile_pattern(row.expression, false);
    if (!compiled) return fail(std::move(compiled.error()));
    matchers.push_back(Matcher{row.word, row.kind, std::move(*compiled)});
  }
  if (query.pattern && !query.pattern->empty()) {
    auto compiled = compile_pattern(*query.pattern, query.match_case);
    if (!compiled) return fail(std::move(compiled.error()));
    matchers.push_back(Matcher{"pattern", MatcherKind::pattern, std::move(*compiled)});
  }
  return matchers;
}

// For "18", the 8 counts as it is and the 1 is doubled to 2; the sum 10 is valid. A doubled 7
// gives 14, counted as 5. The input must be digits only, and an empty string passes, so
// passes_check tests the length first.
bool luhn_valid(std::string_view digits) {
  uint32_t sum = 0;
  bool doubled = false;
  for (size_t i = digits.size(); i-- > 0;) {
    uint32_t value = static_cast<uint32_t>(digits[i] - '0');
    if (doubled) {
      value *= 2;
      if (value >= 10) value -= 9;
    }
    sum += value;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

// Search-term hits are not entered in the range set, so a term and a matcher that find the same
// characters give a mark each.
std::vector<Mark> find_marks_in_page(const PageText& text, uint32_t page, const FindQuery& query,
                                     const std::vector<Matcher>& matchers) {
  std::vector<Mark> marks;
  if (query.text && !is_blank(decode_utf8(*query.text))) {
    for (SearchHit& hit : find_in_page(text, page, decode_utf8(*query.text), query.match_case, query.whole_word)) {
      marks.push_back(Mark{page, std::move(hit.rects), std::move(hit.matched), std::string("search")});
    }
  }
  if (matchers.empty()) return marks;
  const Haystack haystack = build_haystack(text);
  std::set<std::pair<uint32_t, uint32_t>> ranges;
  for (const Matcher& matcher : matchers) {
    const re2::StringPiece subject(haystack.text);
    // A byte offset into the UTF-8 text. Match gets the whole text plus this offset instead of a
    // shortened copy, so \b and ^ still see what stands before it.
    size_t position = 0;
    re2::StringPiece match;
    while (position <= subject.size() &&
           matcher.expression->Match(subject, position, subject.size(), RE2::UNANCHORED, &match, 1)) {
      const size_t begin = static_cast<size_t>(match.data() - subject.data());
      const size_t end = begin + match.size();
      // Step past an empty match by one whole character.
      position = end > begin ? end : end + 1;
      while (position < subject.size() && (static_cast<unsigned char>(subject[position]) & 0xC0) == 0x80) ++position;
      const std::string_view found(match.data(), match.size());
      // The position has already moved past this match, so skipping it here cannot loop forever.
      if (found.empty() || only_white(found)) continue;
      if (!passes_check(matcher.kind, found)) continue;
      const std::pair<uint32_t, uint32_t> range{haystack.char_at[begin], haystack.char_at[end]};
      // Inserted after the checks, so a rejected match does not block a later matcher from the
      // same range. Only identical ranges are dropped; overlapping ones each keep their mark.
      if (!ranges.insert(range).second) continue;
      std::vector<Rect> rects = char_range_rects(text.boxes, {range});
      // Characters without a usable box, such as ones of zero width, leave nothing to mark.
      if (rects.empty()) continue;
      marks.push_back(Mark{page, std::move(rects), trim_ascii_and_unicode(found), matcher.name});
    }
  }
  return marks;
}

// Every character gets the widget's rectangle as its box, so the boxes of a match fall together
// into that one rectangle. An empty value gives no marks.
std::vector<Mark> find_marks_in_widget(std::string_view value, const Rect& widget, uint32_t page,
                                       const FindQuery& query, const std::vector<Matcher>& matchers) {
  PageText text;
  text.chars = decode_utf8(value);
  text.boxes.assign(text.chars.size(), widget);
  return find_marks_in_page(text, page, query, matchers);
}

namespace {

bool is_finite_rect(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

std::vector<Rect> char_range_rects(const std::vector<Rect>& boxes,
                                   const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
  std::vector<Rect> out;
  for (auto [start, end] : ranges) {
    // Lowering the end keeps boxes[i] in bounds; a start at or past the end then skips the loop.
    end = std::min<uint32_t>(end, static_cast<uint32_t>(boxes.size()));
    std::vector<Rect> gathered;
    for (uint32_t i = start; i < end; ++i) {
      // The size tests are written as negations so that NaN, which fails every comparison, is
      // dropped too.
      const Rect& box = boxes[i];
      // A box beyond the float range cannot be sent back as a mark: every
      // rectangle here is finite, so that each mark the search returns is
      // accepted again.
      if (!(box.w > 0) || !(box.h > 0) || !is_finite_rect(box)) continue;
      // Compared with the latest rectangle only, so text that wraps to a new line starts another
      // one. Two finite boxes can have a union that overflows to infinity; they then stay apart.
      const bool join = !gathered.empty() && joins(gathered.back(), box) &&
                        is_finite_rect(union_rect(gathered.back(), box));
      if (join) {
        gathered.back() = union_rect(gathered.back(), box);
      } else {
        gathered.push_back(box);
      }
    }
    out.insert(out.end(), gathered.begin(), gathered.end());
  }
  return out;
}
