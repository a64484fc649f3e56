#pragma once
// The font parser's view of font data (FreeType): the Unicode character map,
// horizontal advances, name records and the raw tables. Each thread has its
// own FreeType library and keeps its recently used faces, so fonts can be
// measured on the engine thread and on workers at once while their bytes are
// shared. A FontFace belongs to the thread that made it: never hand one to
// another thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/bytes.h"
#include "pdf/fonts/sfnt_tables.h"

struct FaceHolder;

class FontFace {
 public:
  explicit FontFace(std::shared_ptr<const FaceHolder> holder) : holder_(std::move(holder)) {}

  // The glyph count of the "maxp" table as the parser read it.
  uint16_t glyph_count() const;
  // The glyph the Unicode character map gives for c; none for glyph 0 (the
  // missing glyph) and for an id at or above the glyph count.
  std::optional<uint16_t> glyph_id(char32_t c) const;
  // The glyph's horizontal advance in font units; none for an id at or above
  // the glyph count.
  std::optional<uint16_t> advance(uint16_t glyph) const;
  // Name ID 6 of the name table: the first record, in the table's order,
  // that decodes to text (Unicode and Windows Unicode records as UTF-16BE,
  // Macintosh Roman records byte by byte with non-ASCII bytes as U+FFFD).
  std::optional<std::string> postscript_name() const;
  // The table directory of this face; its views point into the font data,
  // which this face keeps alive.
  const SfntTables& tables() const;
  ByteView data() const;

 private:
  std::shared_ptr<const FaceHolder> holder_;
};

// Parses face face_index of data on the calling thread, or reuses the face
// this thread parsed from the same buffer. None when the parser refuses the
// data or the sfnt table directory cannot be read.
std::optional<FontFace> parse_font_face(const SharedBytes& data, uint32_t face_index);
