#include "pdf/content/retype_plan.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "lib/unicode_text.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"

namespace {

// Characters of one glyph share its origin within this (points).
constexpr float kSameOrigin = 0.001f;
// The largest table a longest common sequence is found with; beyond it the
// stretch between the kept beginning and end is taken as changed whole.
constexpr size_t kMaxMatchCells = 1 << 20;

struct ReadGroup {
  std::u32string characters;
  bool gap_before = false;
};

bool same_origin(const ReadCharacter& a, const ReadCharacter& b) {
  return std::fabs(a.x - b.x) < kSameOrigin && std::fabs(a.y - b.y) < kSameOrigin;
}

// The characters of each code, in order. A reader puts a generated blank
// where the room before a glyph makes a word gap, at that glyph's origin;
// when the glyph is itself a blank, the reader drops it as a second blank
// in a row, and the generated one, standing at the origin of a code and not
// of the glyph after it, reads for that code.
std::vector<ReadGroup> read_groups(const std::vector<ReadCharacter>& read, bool by_origin) {
  std::vector<ReadGroup> groups;
  bool gap = false;
  const ReadCharacter* last = nullptr;
  for (size_t i = 0; i < read.size(); ++i) {
    const ReadCharacter& c = read[i];
    if (c.generated) {
      if (!is_white_space(c.c)) continue;
      auto next = std::find_if(read.begin() + static_cast<long>(i) + 1, read.end(),
                               [](const ReadCharacter& r) { return !r.generated; });
      if (next != read.end() && same_origin(*next, c)) {
        gap = true;
      } else {
        groups.push_back({std::u32string(1, c.c), gap});
        gap = false;
        last = nullptr;
      }
      continue;
    }
    const bool same_glyph = by_origin && last && !gap && same_origin(*last, c);
    if (!same_glyph) groups.push_back({{}, gap});
    if (c.c != 0) groups.back().characters.push_back(c.c);
    gap = false;
    last = &c;
  }
  return groups;
}

// A piece that shows or reads something: a code or a gap.
bool is_token(const ShownPiece& piece) { return piece.kind != ShownPiece::Kind::adjustment; }

// How many characters of text from at a token matches: a gap any blank, a
// code its characters; none when it does not match (or reads nothing).
std::optional<size_t> match_at(const ShownPiece& token, std::u32string_view text, size_t at) {
  if (token.kind == ShownPiece::Kind::gap) {
    if (at < text.size() && is_white_space(text[at])) return 1;
    return std::nullopt;
  }
  const size_t n = token.characters.size();
  if (n == 0 || at + n > text.size() || text.substr(at, n) != token.characters) return std::nullopt;
  return n;
}

std::optional<size_t> match_before(const ShownPiece& token, std::u32string_view text, size_t end, size_t start) {
  const size_t n = token.kind == ShownPiece::Kind::gap ? 1 : token.characters.size();
  if (n == 0 || end < start + n) return std::nullopt;
  if (match_at(token, text, end - n)) return n;
  return std::nullopt;
}

// One step of laying text over the tokens.
struct Step {
  enum class Kind { keep, drop, insert };
  Kind kind;
  size_t index;  // a token (keep, drop) or a character of text (insert)
};

// The steps over tokens [first, last) and text [from, to): a longest common
// sequence of matched characters (tokens reading nothing are kept), or, when
// that table would be too large, every token dropped and every character
// inserted.
std::vector<Step> middle_steps(const std::vector<ShownPiece>& pieces, const std::vector<size_t>& tokens,
                               size_t first, size_t last, std::u32string_view text, size_t from, size_t to) {
  const size_t n = last - first, m = to - from;
  std::vector<Step> steps;
  if ((n + 1) * (m + 1) > kMaxMatchCells) {
    for (size_t t = first; t < last; ++t) steps.push_back({Step::Kind::drop, t});
    for (size_t c = from; c < to; ++c) steps.push_back({Step::Kind::insert, c});
    return steps;
  }
  // best[a][b]: characters matched by tokens first + a.. over text from + b..
  std::vector<uint32_t> best((n + 1) * (m + 1), 0);
  auto at = [&](size_t a, size_t b) -> uint32_t& { return best[a * (m + 1) + b]; };
  for (size_t a = n; a-- > 0;) {
    const ShownPiece& token = pieces[tokens[first + a]];
    for (size_t b = m + 1; b-- > 0;) {
      uint32_t value = at(a + 1, b);
      if (b < m) value = std::max(value, at(a, b + 1));
      if (auto matched = match_at(token, text.substr(0, to), from + b)) {
        value = std::max(value, static_cast<uint32_t>(*matched) + at(a + 1, b + *matched));
      }
      at(a, b) = value;
    }
  }
  size_t a = 0, b = 0;
  while (a < n || b < m) {
    if (a < n) {
      const ShownPiece& token = pieces[tokens[first + a]];
      const bool reads_nothing = token.kind == ShownPiece::Kind::code && token.characters.empty();
      auto matched = match_at(token, text.substr(0, to), from + b);
      if (matched && at(a, b) == *matched + at(a + 1, b + *matched)) {
        steps.push_back({Step::Kind::keep, first + a});
        b += *matched;
        ++a;
        continue;
      }
      if (reads_nothing || at(a, b) == at(a + 1, b)) {
        steps.push_back({reads_nothing ? Step::Kind::keep : Step::Kind::drop, first + a});
        ++a;
        continue;
      }
    }
    steps.push_back({Step::Kind::insert, from + b});
    ++b;
  }
  return steps;
}

// The pieces with the characters of groups, missing of the codes reading
// nothing: a reader drops a blank that follows another, so codes that show
// a blank (blank_codes, or the code of the blank just read) and stand after
// a blank (or first, after whatever came before the object) read nothing
// where a code is missing. None when the groups do not line up so.
std::optional<std::vector<ShownPiece>> lined_up_pieces(const std::vector<ShownPiece>& pieces,
                                                       const std::vector<ReadGroup>& groups, size_t missing,
                                                       const std::set<uint32_t>& blank_codes) {
  auto blank = [](const ReadGroup& group) {
    return group.characters.size() == 1 && is_white_space(group.characters[0]);
  };
  std::vector<ShownPiece> out;
  size_t g = 0;
  std::optional<uint32_t> last_blank;
  for (ShownPiece piece : pieces) {
    if (piece.kind == ShownPiece::Kind::code) {
      const bool after_blank = g == 0 || blank(groups[g - 1]) || (g < groups.size() && groups[g].gap_before);
      const bool shows_blank = blank_codes.contains(piece.code) || last_blank == piece.code;
      if (missing > 0 && after_blank && shows_blank && (g == groups.size() || !blank(groups[g]))) {
        piece.characters.assign(1, U' ');
        --missing;
      } else {
        if (g == groups.size()) return std::nullopt;
        if (groups[g].gap_before) out.push_back({.kind = ShownPiece::Kind::gap, .characters = U" "});
        piece.characters = groups[g].characters;
        ++g;
      }
      if (piece.characters.size() == 1 && is_white_space(piece.characters[0])) last_blank = piece.code;
    }
    out.push_back(std::move(piece));
  }
  if (g != groups.size() || missing != 0) return std::nullopt;
  return out;
}

// Whether each code reads the same characters wherever it reads any.
bool codes_read_alike(const std::vector<ShownPiece>& pieces) {
  std::map<uint32_t, const std::u32string*> read;
  for (const ShownPiece& piece : pieces) {
    if (piece.kind != ShownPiece::Kind::code || piece.characters.empty()) continue;
    auto [at, added] = read.emplace(piece.code, &piece.characters);
    if (!added && *at->second != piece.characters) return false;
  }
  return true;
}

}  // namespace

std::vector<ShownPiece> shown_pieces(const ContentOperation& show, uint32_t code_length) {
  std::vector<ShownPiece> pieces;
  if (show.operands.empty()) return pieces;
  QPDFObjectHandle last = show.operands.back();
  std::vector<QPDFObjectHandle> items;
  if (show.op == "TJ" && last.isArray()) {
    items = last.getArrayAsVector();
  } else if (show.op != "TJ") {
    items.push_back(last);
  }
  for (QPDFObjectHandle item : items) {
    if (item.isNumber()) {
      pieces.push_back({.kind = ShownPiece::Kind::adjustment,
                        .adjustment = static_cast<float>(item.getNumericValue())});
    } else if (item.isString()) {
      for (const CharCode& code : split_char_codes(code_length, item.getStringValue())) {
        pieces.push_back({.kind = ShownPiece::Kind::code, .code = code.code});
      }
    }
  }
  return pieces;
}

bool read_into_pieces(std::vector<ShownPiece>& pieces, const std::vector<ReadCharacter>& read,
                      const std::set<uint32_t>& blank_codes) {
  size_t codes = 0;
  for (const ShownPiece& piece : pieces) codes += piece.kind == ShownPiece::Kind::code;
  // Read by glyph origins first (a ligature's letters are one code's), then
  // character by character; a reading is taken only when every code reads
  // the same wherever it stands, which a reading shifted by a code (a
  // ligature's letters taken for two codes where the reader dropped a blank)
  // does not.
  for (bool by_origin : {true, false}) {
    const std::vector<ReadGroup> groups = read_groups(read, by_origin);
    if (groups.size() > codes) continue;
    auto lined_up = lined_up_pieces(pieces, groups, codes - groups.size(), blank_codes);
    if (lined_up && codes_read_alike(*lined_up)) {
      pieces = std::move(*lined_up);
      return true;
    }
  }
  return false;
}

std::u32string pieces_text(const std::vector<ShownPiece>& pieces) {
  std::u32string text;
  for (const ShownPiece& piece : pieces) text += piece.characters;
  return text;
}

std::vector<PlannedPiece> plan_retype(const std::vector<ShownPiece>& pieces, std::u32string_view text,
                                      const CodeLookup& code_for, float new_gap) {
  std::vector<size_t> tokens;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (is_token(pieces[i])) tokens.push_back(i);
  }
  // The same beginning and the same end, then the stretch between.
  size_t first = 0, from = 0;
  std::vector<Step> steps;
  while (first < tokens.size()) {
    const ShownPiece& token = pieces[tokens[first]];
    const bool reads_nothing = token.kind == ShownPiece::Kind::code && token.characters.empty();
    auto matched = reads_nothing ? std::optional<size_t>(0) : match_at(token, text, from);
    if (!matched) break;
    steps.push_back({Step::Kind::keep, first++});
    from += *matched;
  }
  size_t last = tokens.size(), to = text.size();
  std::vector<Step> tail;
  while (last > first) {
    const ShownPiece& token = pieces[tokens[last - 1]];
    const bool reads_nothing = token.kind == ShownPiece::Kind::code && token.characters.empty();
    auto matched = reads_nothing ? std::optional<size_t>(0) : match_before(token, text, to, from);
    if (!matched) break;
    tail.push_back({Step::Kind::keep, --last});
    to -= *matched;
  }
  for (const Step& step : middle_steps(pieces, tokens, first, last, text, from, to)) steps.push_back(step);
  steps.insert(steps.end(), tail.rbegin(), tail.rend());

  // Blanks from here on have nothing after them to make room for.
  size_t visible_end = text.size();
  while (visible_end > 0 && is_white_space(text[visible_end - 1])) --visible_end;

  std::vector<PlannedPiece> out;
  float held = 0;  // adjustments of dropped codes, kept at the end of their stretch
  std::u32string inserted;
  std::vector<size_t> inserted_at;
  // Whether a character of the inserted ones after k goes to another font.
  auto foreign_after = [&](size_t k) {
    for (size_t n = k + 1; n < inserted.size(); ++n) {
      if (!is_white_space(inserted[n])) return !code_for(inserted[n]);
    }
    return false;
  };
  auto flush = [&]() {
    for (size_t k = 0; k < inserted.size(); ++k) {
      const char32_t c = inserted[k];
      const bool amid_foreign = !out.empty() && out.back().kind == PlannedPiece::Kind::foreign;
      if (is_white_space(c) && amid_foreign && foreign_after(k)) {
        // A blank between words of another font stays with them.
        out.back().foreign.push_back(c);
      } else if (auto code = code_for(c)) {
        out.push_back({.kind = PlannedPiece::Kind::code, .code = *code});
      } else if (is_white_space(c)) {
        if (inserted_at[k] < visible_end) out.push_back({.kind = PlannedPiece::Kind::adjustment, .adjustment = new_gap});
      } else if (!out.empty() && out.back().kind == PlannedPiece::Kind::foreign) {
        out.back().foreign.push_back(c);
      } else {
        out.push_back({.kind = PlannedPiece::Kind::foreign, .foreign = std::u32string(1, c)});
      }
    }
    if (held != 0) out.push_back({.kind = PlannedPiece::Kind::adjustment, .adjustment = held});
    inserted.clear();
    inserted_at.clear();
    held = 0;
  };
  // The adjustments that stand before token t (since the token before it).
  auto leading = [&](size_t t) {
    const size_t begin = t == 0 ? 0 : tokens[t - 1] + 1;
    std::vector<float> values;
    for (size_t i = begin; i < tokens[t]; ++i) values.push_back(pieces[i].adjustment);
    return values;
  };
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::keep: {
        flush();
        const ShownPiece& token = pieces[tokens[step.index]];
        if (token.foreign) {
          // Shown again in the font it was shown in, without adjustments.
          if (token.characters.empty()) break;
          if (!out.empty() && out.back().kind == PlannedPiece::Kind::foreign) {
            out.back().foreign += token.characters;
          } else {
            out.push_back({.kind = PlannedPiece::Kind::foreign, .foreign = token.characters});
          }
          break;
        }
        for (float value : leading(step.index)) out.push_back({.kind = PlannedPiece::Kind::adjustment, .adjustment = value});
        if (token.kind == ShownPiece::Kind::code) out.push_back({.kind = PlannedPiece::Kind::code, .code = token.code});
        break;
      }
      case Step::Kind::drop:
        // A gap that goes takes its room with it; what stood before a
        // dropped code stays, at the end of the change.
        if (pieces[tokens[step.index]].kind == ShownPiece::Kind::code && !pieces[tokens[step.index]].foreign) {
          for (float value : leading(step.index)) held += value;
        }
        break;
      case Step::Kind::insert:
        inserted.push_back(text[step.index]);
        inserted_at.push_back(step.index);
        break;
    }
  }
  flush();
  const size_t trailing_from = tokens.empty() ? 0 : tokens.back() + 1;
  for (size_t i = trailing_from; i < pieces.size(); ++i) {
    out.push_back({.kind = PlannedPiece::Kind::adjustment, .adjustment = pieces[i].adjustment});
  }
  return out;
}
