#include "pdf/fonts/font_look.h"

#include <array>
#include <cmath>

namespace {

constexpr int kFlagFixedPitch = 1;
constexpr int kFlagSerif = 2;
constexpr int kFlagItalic = 64;
constexpr int kFlagForceBold = 0x40000;

constexpr std::array<std::string_view, 5> kMonoWords = {"mono", "courier", "consol", "typewriter", "fixed"};
constexpr std::array<std::string_view, 16> kSerifWords = {
    "serif", "times", "roman", "georgia", "garamond", "cambria", "palatino", "minion",
    "baskerville", "bookman", "century", "caslon", "bodoni", "didot", "mincho", "myeongjo"};
constexpr std::array<std::string_view, 7> kBoldWords = {"bold", "black", "heavy", "semibold",
                                                        "demi", "extrabold", "ultrabold"};
constexpr std::array<std::string_view, 2> kItalicWords = {"italic", "oblique"};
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
  FontLook look;
  look.name = family_name(name);
  if ((font.flags & kFlagFixedPitch) != 0 || has_any(words, kMonoWords)) {
    look.family = FontFamily::mono;
  } else if (words.find("sans") == std::string::npos &&
             ((font.flags & kFlagSerif) != 0 || has_any(words, kSerifWords))) {
    look.family = FontFamily::serif;
  }
  look.bold = (font.flags & kFlagForceBold) != 0 || (font.weight && *font.weight >= 600) || has_any(words, kBoldWords);
  look.italic = (font.flags & kFlagItalic) != 0 || (font.italic_angle && std::fabs(*font.italic_angle) >= 1) ||
                has_any(words, kItalicWords);
  return look;
}
