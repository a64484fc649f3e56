/*
 * Measures a show by walking its strings and adjustments in order, and turns a distance back into
 * a single adjustment. The two directions use the same size and scaling, so an advance measured
 * under one state must be replayed under that state to cover the same distance.
 */
#include "pdf/content/text_advance.h"

#include <cmath>

#include "pdf/content/content_geometry.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"

std::optional<float> shown_advance(const ContentOperation& show, const TextShowState& state, QPDFObjectHandle fonts) {
  if (!fonts.isDictionary() || !fonts.hasKey(state.font)) return std::nullopt;
  return shown_advance(show, state, font_metrics(fonts.getKey(state.font)));
}

std::optional<float> shown_advance(const ContentOperation& show, const TextShowState& state, const FontMetrics& font) {
  if (show.operands.empty() || !font.per_glyph || font.vertical) return std::nullopt;
  std::vector<QPDFObjectHandle> items;
  QPDFObjectHandle last = show.operands.back();
  if (show.op == "TJ") {
    if (!last.isArray()) return std::nullopt;
    items = last.getArrayAsVector();
  } else {
    items.push_back(last);
  }
  const float tfs = state.size, th = state.horizontal_scale;
  float advance = 0;
  for (QPDFObjectHandle item : items) {
    if (item.isNumber()) {
      // An adjustment of 200 at size 10 and scaling 1 takes 2 units off the advance.
      advance -= static_cast<float>(item.getNumericValue()) / 1000.0f * tfs * th;
      continue;
    }
    if (!item.isString()) continue;
    for (const CharCode& code : split_char_codes(font.code_length, item.getStringValue())) {
      // Word spacing applies to the single-byte code 32 only, whatever glyph it shows; a two-byte
      // code 32 gets none.
      const float word = code.code == 32 && font.code_length == 1 ? state.word_spacing : 0.0f;
      advance += (font.width_of(code.code) * tfs + state.char_spacing + word) * th;
    }
  }
  if (!std::isfinite(advance)) return std::nullopt;
  return advance;
}

std::optional<ContentOperation> advance_only(float advance, const TextShowState& state) {
  const float per_unit = state.size * state.horizontal_scale;
  // Written as a negated comparison so that NaN is refused too.
  if (!(std::fabs(per_unit) > 1e-6f)) return std::nullopt;
  // The inverse of the sum above: an advance of 5 at size 10 and scaling 1 gives -500.
  const float adjustment = -advance * 1000.0f / per_unit;
  return ContentOperation{.op = "TJ", .operands = {}, .text = "[" + format_content_number(adjustment) + "] TJ"};
}
