#pragma once
// How a document's font looks, as far as a font that stands in for it must
// keep it: serif, sans or mono, the weight and the slant, and the family's
// name to find the same family installed. Read from what a PDF says of the
// font (its base name and its descriptor's flags, weight and italic angle),
// not from its program. Pure.

#include <optional>
#include <string>
#include <string_view>

#include "pdf/fonts/font_family.h"

struct FontLook {
  FontFamily family = FontFamily::sans;
  bool bold = false;
  bool italic = false;
  // The family's name without subset tag, style and separators, in lower
  // case ASCII letters and digits: "NotoSerif-BoldItalic" gives "notoserif",
  // "ABCDEF+Arial,Bold" gives "arial". Empty when the name gives none.
  std::string name;
};

// What a PDF font says of itself: "/BaseFont" (or the descriptor's
// "/FontName"), the descriptor's "/Flags", "/FontWeight" and "/ItalicAngle".
struct FontDescription {
  std::string base_name;
  int flags = 0;
  std::optional<float> weight;
  std::optional<float> italic_angle;
};

// The lower-case ASCII letters and digits of a font's name, the form in
// which family names are compared ("Noto Serif Bold" gives "notoserifbold").
std::string folded_font_name(std::string_view name);

// The family from the name where it names one (typewriter and mono names,
// then sans, then serif ones, URW's and TeX's included: "NimbusRomNo9L",
// "CMTT10", "LMSans10"), else mono for the fixed-pitch flag, serif for the
// serif flag, sans otherwise: symbolic fonts (TeX's, URW's) carry flags
// that say nothing of their look. Bold for the force-bold flag, a weight of
// 600 or more or a bold word in the name (URW's "-Medi", TeX's "bx");
// italic for the italic flag, a slanted angle or an italic or slanted word
// in the name (URW's "Ital" and "Obli", TeX's "ti" and "sl").
FontLook font_look(const FontDescription& font);
