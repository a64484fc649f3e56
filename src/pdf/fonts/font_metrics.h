#pragma once
// Glyph lookups and text widths of a loaded font, in the units callers lay
// text out with. Each call uses the calling thread's parse of the font's
// shared bytes (font_face).

#include <cstdint>
#include <optional>
#include <string_view>

#include "pdf/fonts/loaded_font.h"

// True for control characters (below U+0020 and U+007F..U+009F), which
// never make a font fail; otherwise whether the character map gives a glyph.
bool has_glyph(const LoadedFont& font, char32_t c);

// The glyph id the character map gives for c (none for glyph 0).
std::optional<uint16_t> glyph_id(const LoadedFont& font, char32_t c);

struct GlyphAdvance {
  uint16_t glyph = 0;
  // Thousandths of an em: advance x 1000 / units per em, rounded half away
  // from zero; an advance missing from the metrics counts as 0.
  int64_t width = 0;
};

// None when the character map has no glyph for c.
std::optional<GlyphAdvance> glyph_advance(const LoadedFont& font, float units_per_em, char32_t c);

// size x (sum of the characters' advances in font units) / units per em, in
// points; a character without glyph or advance adds 0. text is UTF-8.
float font_text_width(const LoadedFont& font, std::string_view text, float size);
