#pragma once
// How far a text-showing operation moves the text position: the sum over
// its glyphs of (width x font size + character spacing + word spacing) x
// horizontal scaling, less its "TJ" adjustments, with the widths the font
// dictionary gives. Pure.

#include <optional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/redact/metrics/pdf_font_metrics.h"
#include "pdf/rewrite/content_operations.h"

// The text state parameters in force when a text is shown.
struct TextShowState {
  std::string font;  // the "/Font" resource name, "/F1"
  float size = 0;
  float char_spacing = 0;
  float word_spacing = 0;
  float horizontal_scale = 1;  // "Tz" over 100
};

// The advance in text space units along the baseline; none when the font
// cannot be measured glyph by glyph, writes vertically, or is missing from
// fonts (the page's "/Font" resources).
std::optional<float> shown_advance(const ContentOperation& show, const TextShowState& state, QPDFObjectHandle fonts);

// The same with the font's metrics given.
std::optional<float> shown_advance(const ContentOperation& show, const TextShowState& state, const FontMetrics& font);

// An operation that moves the text position by advance and shows nothing
// (a "TJ" of one adjustment); none when the font size or scaling is 0.
std::optional<ContentOperation> advance_only(float advance, const TextShowState& state);
