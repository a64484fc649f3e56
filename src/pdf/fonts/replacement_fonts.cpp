/*
 * Builds a list of font paths from the closest match to the most general, then loads them in that
 * order. Installed faces come first, then the candidates of the look's family, then the common
 * list. Paths may repeat or name files that do not exist, because the loading loop at the end
 * drops both.
 */
#include "pdf/fonts/replacement_fonts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// What may follow a family's name in an installed face's name.
bool only_style_words(std::string_view rest) {
  static constexpr std::array<std::string_view, 5> kWords = {"bold", "italic", "oblique", "regular", "book"};
  // Eats one style word at a time: "bolditalic" passes, "boldcondensed" stops at "condensed" and
  // fails. An empty rest passes, as the name is then the family's alone.
  while (!rest.empty()) {
    const auto word = std::ranges::find_if(kWords, [&](std::string_view w) { return rest.starts_with(w); });
    if (word == kWords.end()) return false;
    rest.remove_prefix(word->size());
  }
  return true;
}

bool same_style(const SystemFontFace& face, const FontLook& look) {
  return ((face.styles & kSystemFontBold) != 0) == look.bold && ((face.styles & kSystemFontItalic) != 0) == look.italic;
}

std::string style_suffix(const FontLook& look) {
  if (look.bold && look.italic) return "BoldItalic";
  if (look.bold) return "Bold";
  if (look.italic) return "Italic";
  return "Regular";
}

// The file of the same family beside a "-Regular" file in another style.
std::string sibling(const std::string& regular, const FontLook& look) {
  const size_t at = regular.rfind("-Regular.");
  if (at == std::string::npos) return regular;
  // at + 1 keeps the hyphen and at + 8 starts at the dot, so "LiberationSerif-Regular.ttf" for a
  // bold look gives "LiberationSerif-Bold.ttf".
  return regular.substr(0, at + 1) + style_suffix(look) + regular.substr(at + 8);
}

}  // namespace

std::vector<SharedFont> replacement_fonts(const FontLook& look, const std::vector<SystemFontFace>& installed,
                                          const FontCandidates& candidates) {
  std::vector<std::string> paths;
  if (!look.name.empty()) {
    for (const SystemFontFace& face : installed) {
      const std::string name = folded_font_name(face.name);
      // Offset 0 is required because the loop below opens each path at face 0. The style word
      // check keeps "notoserif" from matching "notoserifdisplay".
      if (face.offset == 0 && name.starts_with(look.name) && only_style_words(std::string_view(name).substr(look.name.size())) &&
          same_style(face, look)) {
        paths.push_back(face.path);
      }
    }
  }
  std::optional<std::string> own;
  if (look.family == FontFamily::serif) own = candidates.serif;
  if (look.family == FontFamily::mono) own = candidates.mono;
  // Sans has no candidate field, so the head of the common list serves as its own face.
  if (look.family == FontFamily::sans && !candidates.common.empty()) own = candidates.common.front();
  if (own) {
    paths.push_back(sibling(*own, look));
    paths.push_back(*own);
  }
  paths.insert(paths.end(), candidates.common.begin(), candidates.common.end());

  std::vector<SharedFont> fonts;
  for (const std::string& path : paths) {
    SharedFont font = load_font_file(path, 0);
    // Repeated paths get the same pointer from the cache, so comparing pointers finds them.
    if (font && std::ranges::find(fonts, font) == fonts.end()) fonts.push_back(std::move(font));
  }
  return fonts;
}
