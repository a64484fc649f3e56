#include "pdf/fonts/font_look.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace {

constexpr int kFlagFixedPitch = 1;
constexpr int kFlagSerif = 2;
constexpr int kFlagItalic = 64;
constexpr int kFlagForceBold = 0x40000;

// Words of family names, in folded names (folded_font_name). The mono ones
// are looked for first ("DejaVuSansMono"), then the sans ones ("NotoSans",
// URW's "NimbusSanL"), then the serif ones.
constexpr std::array<std::string_view, 7> kMonoWords = {"mono", "courier", "consol", "typewriter",
                                                        "fixed", "nimbusmon", "cursor"};
constexpr std::array<std::string_view, 6> kSansWords = {"sans", "nimbussan", "helvetica", "arial", "heros", "gothic"};
constexpr std::array<std::string_view, 23> kSerifWords = {
    "serif",   "times",  "roman",   "georgia", "garamond", "cambria", "palatino",    "minion",
    "baskerville", "bookman", "century", "caslon", "bodoni", "didot", "mincho", "myeongjo",
    "nimbusrom", "palladio", "termes", "pagella", "bonum", "schola", "utopia"};
constexpr std::array<std::string_view, 7> kBoldWords = {"bold", "black", "heavy", "semibold",
                                                        "demi", "extrabold", "ultrabold"};
constexpr std::array<std::string_view, 3> kItalicWords = {"italic", "oblique", "slant"};
// Words that end a family's name in font names without a separator.
constexpr std::array<std::string_view, 14> kStyleSuffixes = {
    "bolditalic", "boldoblique", "semibold", "demibold", "extrabold", "bold", "italic",
    "oblique", "regular", "book", "medium", "black", "mt", "ps"};

template <size_t N>
bool has_any(std::string_view text, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// The name without a subset tag: six capitals and a plus sign.
std::string_view without_tag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+') {
    bool tag = true;
    for (size_t i = 0; i < 6; ++i) tag = tag && name[i] >= 'A' && name[i] <= 'Z';
    if (tag) return name.substr(7);
  }
  return name;
}

std::string family_name(std::string_view name) {
  const size_t separator = name.find_first_of("-,");
  std::string family = folded_font_name(name.substr(0, separator));
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view suffix : kStyleSuffixes) {
      if (family.size() > suffix.size() && family.ends_with(suffix)) {
        family.resize(family.size() - suffix.size());
        trimmed = true;
      }
    }
  }
  return family;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// TeX's fonts are named by a few letters of shape and series and their
// design size: "cmr10", "cmbx12", "cmtt10", "cmssi8" (Computer Modern),
// "sfrm1000", "ecsx1200" (its European forms). The letters tell the look.
std::optional<FontLook> tex_font_look(std::string_view folded) {
  std::string_view prefix = folded.substr(0, 2);
  if (prefix != "cm" && prefix != "ec" && prefix != "sf" && prefix != "tc") return std::nullopt;
  size_t end = folded.size();
  while (end > 2 && is_digit(folded[end - 1])) --end;
  const std::string_view code = folded.substr(2, end - 2);
  if (end == folded.size() || code.empty() || code.size() > 6) return std::nullopt;
  for (char c : code) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  const bool computer_modern = prefix == "cm";
  auto is = [&](std::initializer_list<std::string_view> codes) {
    for (std::string_view c : codes) {
      if (code == c) return true;
    }
    return false;
  };
  FontLook look;
  if (code.find("tt") != std::string_view::npos || (!computer_modern && is({"it", "st", "tc"}))) {
    look.family = FontFamily::mono;
  } else if (code.starts_with("ss") || (!computer_modern && is({"ss", "sx", "si", "so"}))) {
    look.family = FontFamily::sans;
  } else {
    look.family = FontFamily::serif;
  }
  look.bold = code.find("bx") != std::string_view::npos || code.starts_with('b') || code.ends_with('b') ||
              (!computer_modern && is({"sx", "xc", "rb", "tb"}));
  look.italic = code.find("ti") != std::string_view::npos || code.find("sl") != std::string_view::npos ||
                code.find("it") != std::string_view::npos || code.starts_with("mi") ||
                (code.starts_with("ss") && code.ends_with('i')) ||
                (!computer_modern && is({"bi", "si", "so", "st"}));
  return look;
}

// The family a name says, where it names one.
std::optional<FontFamily> named_family(std::string_view words) {
  if (has_any(words, kMonoWords)) return FontFamily::mono;
  if (has_any(words, kSansWords)) return FontFamily::sans;
  if (has_any(words, kSerifWords)) return FontFamily::serif;
  return std::nullopt;
}

// URW's fonts abbreviate their styles after the separator: "-Medi" (their
// bold), "-ReguItal", "-ReguObli".
bool abbreviated_bold(std::string_view style) {
  return style.find("medi") != std::string_view::npos && style.find("medium") == std::string_view::npos;
}
bool abbreviated_italic(std::string_view style) {
  return style.find("ital") != std::string_view::npos || style.find("obli") != std::string_view::npos;
}

}  // namespace

std::string folded_font_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
  }
  return out;
}

FontLook font_look(const FontDescription& font) {
  const std::string_view name = without_tag(font.base_name);
  const std::string words = folded_font_name(name);
  const size_t separator = name.find_first_of("-,");
  const std::string style = separator == std::string_view::npos ? "" : folded_font_name(name.substr(separator));
  const std::optional<FontLook> tex = tex_font_look(folded_font_name(name.substr(0, separator)));
  FontLook look;
  // A name that tells the family says more than the flags: producers set
  // the serif and fixed-pitch flags of symbolic fonts (TeX's, URW's) as
  // they please, or not at all.
  if (auto family = named_family(words)) {
    look.family = *family;
  } else if (tex) {
    look.family = tex->family;
  } else if ((font.flags & kFlagFixedPitch) != 0) {
    look.family = FontFamily::mono;
  } else if ((font.flags & kFlagSerif) != 0) {
    look.family = FontFamily::serif;
  }
  look.name = family_name(name);
  look.bold = (tex && tex->bold) || (font.flags & kFlagForceBold) != 0 || (font.weight && *font.weight >= 600) ||
              has_any(words, kBoldWords) || abbreviated_bold(style);
  look.italic = (tex && tex->italic) || (font.flags & kFlagItalic) != 0 ||
                (font.italic_angle && std::fabs(*font.italic_angle) >= 1) || has_any(words, kItalicWords) ||
                abbreviated_italic(style);
  return look;
}
