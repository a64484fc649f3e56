/*
 * Finds terms in text by bringing both into one folded form: letters in lower case and each run of
 * white space as a single blank. The constructor folds the terms once, and found_in and without
 * fold the searched text by the same function, so the two agree on what matches. Everything is
 * counted in code points, and the source ranges lead from a folded match back to the original
 * characters to cut.
 */
#include "pdf/redact/apply/redacted_terms.h"

#include <algorithm>

#include "lib/unicode_text.h"

namespace {

// The text folded for comparison, and for each folded character the range
// of original characters it stands for.
struct Folded {
  std::u32string text;
  // One half-open range per character of text: "A  b" folds to "a b" with the ranges 0-1, 1-3 and
  // 3-4.
  std::vector<std::pair<size_t, size_t>> source;
};

Folded fold(std::u32string_view text) {
  Folded out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_white_space(text[i])) {
      if (!out.text.empty() && out.text.back() == U' ' && out.source.back().second == i) {
        // The run's blank widens instead of a second one being added, so cutting that blank later
        // cuts the whole run.
        out.source.back().second = i + 1;
        continue;
      }
      out.text.push_back(U' ');
    } else {
      out.text.push_back(lower_case_first(text[i]));
    }
    out.source.emplace_back(i, i + 1);
  }
  return out;
}

}  // namespace

RedactedTerms::RedactedTerms(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    std::u32string folded = fold(decode_utf8(text)).text;
    while (!folded.empty() && folded.back() == U' ') folded.pop_back();
    // With nothing left the search gives npos, which min turns into 0.
    folded.erase(0, std::min(folded.find_first_not_of(U' '), folded.size()));
    if (!folded.empty() && std::find(folded_.begin(), folded_.end(), folded) == folded_.end()) {
      folded_.push_back(std::move(folded));
    }
  }
}

bool RedactedTerms::found_in(std::string_view text) const {
  if (folded_.empty()) return false;
  const std::u32string folded = fold(decode_utf8(text)).text;
  return std::any_of(folded_.begin(), folded_.end(),
                     [&](const std::u32string& term) { return folded.find(term) != std::u32string::npos; });
}

std::optional<std::string> RedactedTerms::without(std::string_view text) const {
  if (folded_.empty()) return std::nullopt;
  const std::u32string chars = decode_utf8(text);
  const Folded folded = fold(chars);
  // Matches are only flagged at first, because terms may overlap and each has to be sought in the
  // full text.
  std::vector<bool> cut(chars.size(), false);
  bool any = false;
  for (const std::u32string& term : folded_) {
    // Moves on by one character, not by the term's length, to catch overlapping matches: "ana" is
    // found in "banana" at 1 and 3, which leaves "b".
    for (size_t at = folded.text.find(term); at != std::u32string::npos; at = folded.text.find(term, at + 1)) {
      any = true;
      for (size_t i = at; i < at + term.size(); ++i) {
        for (size_t c = folded.source[i].first; c < folded.source[i].second; ++c) cut[c] = true;
      }
    }
  }
  if (!any) return std::nullopt;
  // Removing "ann lee" from "Call Ann Lee now" keeps "Call ", skips the blank after the cut and
  // gives "Call now".
  std::u32string kept;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (cut[i]) continue;
    // A blank after a cut that already follows a blank would double it.
    if (i > 0 && cut[i - 1] && is_white_space(chars[i]) && (kept.empty() || is_white_space(kept.back()))) continue;
    kept.push_back(chars[i]);
  }
  return trim_white_space(encode_utf8(kept));
}
