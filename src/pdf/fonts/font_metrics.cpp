/*
 * Answers lookups and widths through font_face and its character map. A missing glyph gives no
 * value in the lookups but adds nothing to a text's width.
 */
#include "pdf/fonts/font_metrics.h"

#include <cmath>

#include "lib/unicode_text.h"

bool has_glyph(const LoadedFont& font, char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return glyph_id(font, c).has_value();
}

std::optional<uint16_t> glyph_id(const LoadedFont& font, char32_t c) { return font_face(font).glyph_id(c); }

std::optional<GlyphAdvance> glyph_advance(const LoadedFont& font, float units_per_em, char32_t c) {
  const FontFace face = font_face(font);
  const auto glyph = face.glyph_id(c);
  if (!glyph) return std::nullopt;
  const float advance = static_cast<float>(face.advance(*glyph).value_or(0));
  // An advance of 1139 in a font of 2048 units per em gives 556.15, so 556.
  return GlyphAdvance{*glyph, static_cast<int64_t>(std::round(advance * 1000.0f / units_per_em))};
}

float font_text_width(const LoadedFont& font, std::string_view text, float size) {
  const FontFace face = font_face(font);
  // Summed in whole font units and scaled once at the end, so no rounding builds up from character
  // to character.
  uint64_t total = 0;
  for (char32_t c : decode_utf8(text)) {
    if (auto glyph = face.glyph_id(c)) total += face.advance(*glyph).value_or(0);
  }
  return size * static_cast<float>(total) / static_cast<float>(font.units_per_em);
}
