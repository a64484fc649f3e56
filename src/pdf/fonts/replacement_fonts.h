#pragma once
// The system fonts that stand in for a document's font whose own glyphs
// cannot show a text, chosen to keep its look (font_look.h).

#include <vector>

#include "pdf/fonts/font_look.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/fonts/loaded_font.h"
#include "pdf/fonts/system_font_scan.h"

// The fonts to split a text over (assign_font_runs), in the order they are
// tried:
//   1. an installed face of the look's family (installed: the system's
//      faces) with the look's weight and slant;
//   2. the candidates' face of the look's family (serif, sans or mono) with
//      that weight and slant (its "-Regular" file's "-Bold", "-Italic" or
//      "-BoldItalic" sibling), then its regular face;
//   3. the candidates' common list (other scripts).
// Faces that cannot be loaded and embedded are left out; each font is
// listed once.
std::vector<SharedFont> replacement_fonts(const FontLook& look, const std::vector<SystemFontFace>& installed,
                                          const FontCandidates& candidates = system_font_candidates());
