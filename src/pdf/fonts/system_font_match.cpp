/*
 * Picks an installed face for a requested name, weight, slant, character set and pitch. map goes
 * from fixed choices to looser ones: a substitute for a standard font name, then a preferred
 * Japanese, Chinese or Korean family, then find, which scores the visible faces. Lookups respect
 * the count set by show_first, so the same request can get another answer once more faces are
 * shown. The pointers returned lead into the index's own vector and hold only while the index
 * lives.
 */
#include "pdf/fonts/system_font_match.h"

#include <array>
#include <utility>

namespace {

// The standard fonts PDFium looks up under a system name before anything else.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kStandardStandIns = {{
    {"Courier", "Courier New"},
    {"Courier-Bold", "Courier New Bold"},
    {"Courier-BoldOblique", "Courier New Bold Italic"},
    {"Courier-Oblique", "Courier New Italic"},
    {"Helvetica", "Arial"},
    {"Helvetica-Bold", "Arial Bold"},
    {"Helvetica-BoldOblique", "Arial Bold Italic"},
    {"Helvetica-Oblique", "Arial Italic"},
    {"Times-Roman", "Times New Roman"},
    {"Times-Bold", "Times New Roman Bold"},
    {"Times-BoldItalic", "Times New Roman Bold Italic"},
    {"Times-Italic", "Times New Roman Italic"},
}};

// Japanese families by preference: proportional Gothic, Gothic,
// proportional Mincho, Mincho.
constexpr std::array<std::array<std::string_view, 5>, 4> kJapaneseFamilies = {{
    {"MS PGothic", "TakaoPGothic", "VL PGothic", "IPAPGothic", "VL Gothic"},
    {"MS Gothic", "TakaoGothic", "VL Gothic", "IPAGothic", "Kochi Gothic"},
    {"MS PMincho", "TakaoPMincho", "IPAPMincho", "VL Gothic", "Kochi Mincho"},
    {"MS Mincho", "TakaoMincho", "IPAMincho", "VL Gothic", "Kochi Mincho"},
}};
// Tried from left to right, and compared with whole face names, not parts of them.
constexpr std::array<std::string_view, 3> kSimplifiedChineseFamilies = {"AR PL UMing CN Light", "WenQuanYi Micro Hei",
                                                                        "AR PL UKai CN"};
constexpr std::array<std::string_view, 3> kTraditionalChineseFamilies = {"AR PL UMing TW Light", "WenQuanYi Micro Hei",
                                                                         "AR PL UKai TW"};
constexpr std::array<std::string_view, 1> kKoreanFamilies = {"UnDotum"};

// The Japanese row for a requested face: by "Gothic" or "Mincho" in its name
// (also in Shift-JIS), else by weight and serifs.
size_t japanese_row(const std::string& face, int weight, int pitch_family) {
  const auto has = [&](std::string_view part) { return face.find(part) != std::string::npos; };
  if (has("Gothic") || has("\x83\x53\x83\x56\x83\x62\x83\x4e")) {
    // The plain word also occurs inside the proportional form, so the narrower test decides the
    // row: "MS PGothic" gives 0, "MS Gothic" gives 1.
    return has("PGothic") || has("\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e") ? 0 : 1;
  }
  if (has("Mincho") || has("\x96\xbe\x92\xa9")) {
    return has("PMincho") || has("\x82\x6f\x96\xbe\x92\xa9") ? 2 : 3;
  }
  // The name told nothing: weight 700 without the roman bit gives row 0, while weight 400 or a
  // roman request gives row 2.
  if (!(pitch_family & kFamilyRoman) && weight > 400) return 0;
  return 2;
}

// Gives 0 for the default character set and for unlisted numbers. No face shares a bit with 0, so
// find admits the default set by a test of its own and no face at all for the others.
uint32_t charset_flag(int charset) {
  switch (charset) {
    case kCharsetShiftJis:
      return kSystemFontShiftJis;
    case kCharsetGb2312:
      return kSystemFontGb;
    case kCharsetBig5:
      return kSystemFontBig5;
    case kCharsetHangul:
      return kSystemFontKorean;
    case kCharsetSymbol:
      return kSystemFontSymbol;
    case kCharsetAnsi:
      return kSystemFontAnsi;
    default:
      return 0;
  }
}

// The sum of all points in score: 3 * 16 + 2 * 8 + 4. Only an exact name can reach it.
constexpr int kBestScore = 68;

// Bold, italic and serif earn points for agreement either way, so a plain face gains on a plain
// request; weight 400 itself is not bold. A script or fixed pitch request lowers the score of all
// faces alike: it cannot change their order, but it keeps the total below kBestScore.
int score(const SystemFontFace& face, int weight, bool italic, int pitch_family, bool exact_name) {
  int total = 0;
  if (((face.styles & kSystemFontBold) != 0) == (weight > 400)) total += 16;
  if (((face.styles & kSystemFontItalic) != 0) == italic) total += 16;
  if (((face.styles & kSystemFontSerif) != 0) == ((pitch_family & kFamilyRoman) != 0)) total += 16;
  // A listed face is never marked script or fixed pitch.
  if (!(pitch_family & kFamilyScript)) total += 8;
  if (!(pitch_family & kPitchFixed)) total += 8;
  if (exact_name) total += 4;
  return total;
}

// The family occurs in the name and is not the start of a longer word
// ("Univers" matches "Univers Bold", not "Universal").
bool family_name_matches(std::string_view family, std::string_view name) {
  // An empty family would otherwise be found at the start of any name.
  if (family.empty()) return false;
  const size_t at = name.find(family);
  if (at == std::string_view::npos) return false;
  const size_t next = at + family.size();
  // Only a lower-case ASCII letter counts as a longer word, so "Arial" also matches "ArialMT".
  return next >= name.size() || !(name[next] >= 'a' && name[next] <= 'z');
}

}  // namespace

SystemFontIndex::SystemFontIndex(std::vector<SystemFontFace> faces)
    : faces_(std::move(faces)), visible_(faces_.size()) {
  // emplace keeps the first index for a name, so of two faces with one name the earlier in the
  // list is found.
  for (size_t i = 0; i < faces_.size(); ++i) by_name_.emplace(faces_[i].name, i);
}

const SystemFontFace* SystemFontIndex::get(std::string_view name) const {
  auto found = by_name_.find(name);
  if (found == by_name_.end() || !visible(found->second)) return nullptr;
  return &faces_[found->second];
}

const SystemFontFace* SystemFontIndex::map(int weight, bool italic, int charset, int pitch_family,
                                           const std::string& face) const {
  for (const auto& [standard, stand_in] : kStandardStandIns) {
    if (face == standard) {
      if (const SystemFontFace* found = get(stand_in)) return found;
      break;
    }
  }
  // Takes its argument as auto because the family arrays differ in length. Gives null when none of
  // the families is visible.
  const auto first_of = [&](auto families) -> const SystemFontFace* {
    for (std::string_view family : families) {
      if (const SystemFontFace* found = get(family)) return found;
    }
    return nullptr;
  };
  const SystemFontFace* preferred = nullptr;
  bool east_asian = true;
  switch (charset) {
    case kCharsetShiftJis:
      preferred = first_of(kJapaneseFamilies[japanese_row(face, weight, pitch_family)]);
      break;
    case kCharsetGb2312:
      preferred = first_of(kSimplifiedChineseFamilies);
      break;
    case kCharsetBig5:
      preferred = first_of(kTraditionalChineseFamilies);
      break;
    case kCharsetHangul:
      preferred = first_of(kKoreanFamilies);
      break;
    default:
      east_asian = false;
      break;
  }
  if (preferred) return preferred;
  // East Asian requests take the best face of the character set whatever
  // its name.
  return find(weight, italic, charset, pitch_family, face, !east_asian);
}

// The highest score wins. Since a later face must score strictly more, a tie stays with the direct
// name match, or else with the name that comes first in byte order.
const SystemFontFace* SystemFontIndex::find(int weight, bool italic, int charset, int pitch_family,
                                            const std::string& family, bool must_match_name) const {
  const uint32_t flag = charset_flag(charset);
  const auto eligible = [&](const SystemFontFace& face) {
    return (face.charsets & flag) != 0 || charset == kCharsetDefault;
  };
  const SystemFontFace* best = nullptr;
  int best_score = 0;
  if (must_match_name) {
    if (const SystemFontFace* direct = get(family); direct && eligible(*direct)) {
      best = direct;
      best_score = score(*direct, weight, italic, pitch_family, true);
      if (best_score == kBestScore) return best;
    }
  }
  for (const auto& [name, index] : by_name_) {
    if (!visible(index)) continue;
    const SystemFontFace& face = faces_[index];
    if (!eligible(face)) continue;
    // Equal length is enough for the exact-name points here: the family must still occur in the
    // name below, and at the same length that makes them equal.
    const int value = score(face, weight, italic, pitch_family, must_match_name && family.size() == name.size());
    if (value <= best_score) continue;
    if (must_match_name && !family_name_matches(family, name)) continue;
    best = &face;
    best_score = value;
  }
  if (best) return best;
  // A fixed pitch ANSI request has one last resort, which is itself null when that face is not
  // visible.
  if (charset == kCharsetAnsi && (pitch_family & kPitchFixed)) return get("Courier New");
  return nullptr;
}
