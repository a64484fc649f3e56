#pragma once
// The box a glyph draws, taken from the font's embedded program, so that a
// glyph is judged by its own outline rather than by the font's whole ascent
// and descent (a polytonic font's reach for stacked accents puts a glyph's
// box far into the lines above and below it).
//
// A code's glyph is found only where the font tells it without doubt:
// - Type0 fonts with an "Identity" encoding, whose codes are CIDs: over a
//   CIDFontType2 (TrueType or OpenType program) through "/CIDToGIDMap"
//   (Identity when missing); over a CIDFontType0 with a "CIDFontType0C"
//   program, the CID itself (FreeType maps it in a CID-keyed program);
// - simple TrueType fonts: symbolic ones (or without "/Encoding") through
//   the program's (3, 0) map (the code, or with 0xF000, 0xF100 or 0xF200
//   added, when these agree) or else its (1, 0) map; "/WinAnsiEncoding"
//   ones through the (3, 1) map for the codes that stand for the same
//   character in Unicode (32..126 and 160..255);
// - Type1 fonts (Type 1 or "Type1C" programs): codes of "/Differences" by
//   glyph name, other codes through the program's own encoding when the
//   font names no base encoding.
// The glyph's advance must also match the font's width for the code within
// 2 % of an em (a wrong glyph or scale shows there), and its box must lie
// within an em of its advance across and between -1.5 and 2.5 ems up.
// Anything else, a Type3 font, a font without an embedded program and a
// glyph without outline (a space), has no box: the caller measures it by the
// font's ascent and descent as before.
//
// The program is read when the first box is asked for. A GlyphBoxes keeps a
// FreeType face and caches the boxes it found: it belongs to the thread
// that made it, like the object-level document it reads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/fonts/font_program.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"

// Text space units at font size 1, the glyph's origin at 0 0.
struct GlyphBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The region around a glyph of advance width (text space units at size 1)
// within which its box must lie to be trusted.
GlyphBox plausible_glyph_region(float width);

class GlyphBoxes {
 public:
  // font: a resources "/Font" entry; metrics: font_metrics of it.
  GlyphBoxes(QPDFObjectHandle font, std::shared_ptr<const FontMetrics> metrics);
  GlyphBoxes(const GlyphBoxes&) = delete;
  GlyphBoxes& operator=(const GlyphBoxes&) = delete;

  // The box of the code's glyph, or none (see above).
  std::optional<GlyphBox> box(uint32_t code);

 private:
  enum class Mapping { none, cid_to_gid, cid, truetype_symbolic, truetype_mac, truetype_win_ansi, type1 };
  void open();
  std::optional<uint32_t> glyph_of(uint32_t code) const;

  QPDFObjectHandle font_;
  std::shared_ptr<const FontMetrics> metrics_;
  bool opened_ = false;
  Mapping mapping_ = Mapping::none;
  std::optional<FontProgram> program_;
  // CIDToGIDMap stream bytes; empty for Identity.
  Bytes cid_to_gid_;
  // Code to glyph name from "/Differences".
  std::unordered_map<uint32_t, std::string> differences_;
  bool builtin_encoding_ = false;
  std::unordered_map<uint32_t, std::optional<GlyphBox>> boxes_;
};
