#pragma once
// The geometry of a PDF font as the content scrubber needs it, read from the
// font dictionary alone (no font program): bytes per character code, the
// advance of each code, and how far glyphs reach above and below the
// baseline. A font that cannot be measured glyph by glyph says so (per_glyph
// false) and its text is then judged one operation at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

struct FontMetrics {
  // Character code to width in glyph units.
  std::unordered_map<uint32_t, float> widths;
  // Bytes per character code, 1 to 4.
  uint32_t code_length = 1;
  // The width of a code the map lacks, in glyph units.
  float missing_width = 600;
  // Glyph units to text space units.
  float scale = 0.001f;
  // Reach above and below the baseline, text space units at size 1.
  float ascent = 0.8f;
  float descent = -0.22f;
  bool per_glyph = false;
  bool vertical = false;

  // The code's width in text space units at size 1.
  float width_of(uint32_t code) const {
    const auto found = widths.find(code);
    return (found == widths.end() ? missing_width : found->second) * scale;
  }
};

// The metrics of a resources "/Font" entry (a reference or a direct
// dictionary); the default metrics (above) for anything that is not a
// dictionary.
FontMetrics font_metrics(QPDFObjectHandle font);

// "Type0" fonts: code length from the encoding, widths from the CIDFont's
// "/W" and "/DW".
FontMetrics type0_metrics(QPDFObjectHandle font);

// "/Ascent" and "/Descent" of the "/FontDescriptor" over 1000, each within
// a plausible range or 0.8 and -0.22.
std::pair<float, float> font_ascent_descent(QPDFObjectHandle font);

// "/Widths" from "/FirstChar" on; the flag tells that "/Widths" was a
// non-empty array.
std::pair<std::unordered_map<uint32_t, float>, bool> font_widths(QPDFObjectHandle font);

struct CharCode {
  uint32_t code = 0;
  size_t start = 0;
  size_t end = 0;
};

// The bytes cut into big-endian codes of code_length bytes (0 counts as 1);
// a last, shorter piece is a code of its own.
std::vector<CharCode> split_char_codes(uint32_t code_length, std::string_view bytes);
