#pragma once
// System TrueType fonts vetted for embedding and loaded once per process.
//
// A font is usable when its file parses, has TrueType outlines ("glyf" and
// "loca") and its OS/2 embedding permissions allow embedding a subset. The
// process-wide cache remembers every path asked for, usable or not, so a
// font that failed once is not tried again while the program runs. Loaded
// fonts are immutable and shared between threads.

#include <cstdint>
#include <memory>
#include <string>

#include "lib/bytes.h"
#include "pdf/fonts/font_face.h"

struct FontBox {
  int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool operator==(const FontBox&) const = default;
};

struct LoadedFont {
  std::string path;
  // Name ID 6 reduced to A-Z, a-z, 0-9 and "-" (possibly empty);
  // "QuorvaneFont" when the font has no decodable name ID 6.
  std::string postscript_name;
  SharedBytes data;  // the whole font file
  FontBox bounding_box;  // the head table's, in font units
  uint32_t face_index = 0;
  uint16_t units_per_em = 0;
  // Font units, descender negative below the baseline: the OS/2 typographic
  // values when OS/2 (version 4 or later) sets USE_TYPO_METRICS, else the
  // hhea values, falling back to the OS/2 typographic and then Windows
  // values when hhea gives 0.
  int16_t ascender = 0;
  int16_t descender = 0;
  // The OS/2 cap height (version 2 or later, at least 90 bytes), else the
  // ascender.
  int16_t cap_height = 0;
};

using SharedFont = std::shared_ptr<const LoadedFont>;

// The font at path (face face_index) from the process-wide cache, loading
// and vetting it on first use. Null when the font cannot be used; why is not
// reported. Loading happens outside the cache's lock; two threads asking for
// the same new font both load it and the later one's result is kept.
SharedFont load_font_file(const std::string& path, uint32_t face_index);

// Parses and vets font data without the cache (load_font_file's work after
// reading the file). Null when the data is not a usable TrueType font.
SharedFont load_font_data(std::string path, SharedBytes data, uint32_t face_index);

// The parser's view of a loaded font on the calling thread. Loading already
// parsed the same bytes, so this does not fail.
FontFace font_face(const LoadedFont& font);
