#pragma once
// A font program embedded in a PDF (TrueType, OpenType, bare CFF or Type 1),
// as FreeType reads it: its character maps, its glyph names and each glyph's
// advance and outline box. Unlike FontFace it takes any kind of program, not
// only sfnt files. It owns a FreeType library and face of its own and
// belongs to the thread that opened it: never hand one to another thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/bytes.h"

// A glyph's advance and the box of its outline's points (the control box,
// which holds every point the outline draws), in ems: font units over the
// units per em. empty for a glyph without outline points (a space).
struct ProgramGlyph {
  float advance = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = true;
};

class FontProgram {
 public:
  // None when FreeType refuses the bytes or the program has no outlines
  // (bitmap fonts).
  static std::optional<FontProgram> open(Bytes program);

  FontProgram(FontProgram&&) noexcept;
  FontProgram& operator=(FontProgram&&) noexcept;
  ~FontProgram();

  // A CFF or Type 1 program keyed by CIDs: glyph() then takes a CID.
  bool cid_keyed() const;
  // Whether the program has the character map of this platform and
  // encoding ((3, 0) Windows symbol, (1, 0) Macintosh Roman, (3, 1)
  // Windows Unicode).
  bool has_cmap(uint16_t platform, uint16_t encoding) const;
  // The glyph that character map gives for code; none for glyph 0 and when
  // the program has no such map.
  std::optional<uint32_t> cmap_glyph(uint16_t platform, uint16_t encoding, uint32_t code) const;
  // The glyph the program's own encoding (of a Type 1 or CFF program) gives
  // for code; none for glyph 0 and when it has none.
  std::optional<uint32_t> builtin_glyph(uint32_t code) const;
  // The glyph of that name; none for glyph 0 and when the program has no
  // glyph names.
  std::optional<uint32_t> named_glyph(const std::string& name) const;
  // None when the glyph cannot be loaded or its outline is not made of
  // points.
  std::optional<ProgramGlyph> glyph(uint32_t index) const;

 private:
  struct Face;
  explicit FontProgram(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
};
