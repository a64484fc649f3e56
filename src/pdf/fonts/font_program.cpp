/*
 * Opens a font program with FreeType and answers glyph lookups and measurements on it. open builds
 * a Face step by step, and its destructor releases whatever was made when a later step fails. The
 * lookups by code make a character map current on the shared face, which changes state even in
 * const methods, so each selects its own map before asking. glyph loads into the face's slot and
 * copies the figures out in ems.
 */
#include "pdf/fonts/font_program.h"

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_OUTLINE_H

struct FontProgram::Face {
  Bytes data;  // FreeType reads from these bytes for the face's life
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    // The face goes before its library, because FT_Done_FreeType also destroys the faces still
    // open in it. The bytes in data outlive both, as members are destroyed after this body.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Selects the character map; false when the face has none such.
  bool select(uint16_t platform, uint16_t encoding) const {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      FT_CharMap map = face->charmaps[i];
      // The first map with this pair decides: if FreeType refuses to set it, later ones are not
      // tried.
      if (map->platform_id == platform && map->encoding_id == encoding) return FT_Set_Charmap(face, map) == 0;
    }
    return false;
  }

  std::optional<uint32_t> index(FT_ULong code) const {
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    // FreeType gives 0, the missing-glyph shape, for a code that is not mapped.
    if (glyph == 0) return std::nullopt;
    return glyph;
  }
};

// Defined here with the move members and the destructor, since unique_ptr needs the complete Face
// to destroy it.
FontProgram::FontProgram(std::unique_ptr<Face> face) : face_(std::move(face)) {}
FontProgram::FontProgram(FontProgram&&) noexcept = default;
FontProgram& FontProgram::operator=(FontProgram&&) noexcept = default;
FontProgram::~FontProgram() = default;

std::optional<FontProgram> FontProgram::open(Bytes program) {
  if (program.empty()) return std::nullopt;
  auto face = std::make_unique<Face>();
  // Stored before FreeType gets the pointer. The Face stays in place on the heap, so moving a
  // FontProgram does not move it.
  face->data = std::move(program);
  if (FT_Init_FreeType(&face->library) != 0) {
    face->library = nullptr;
    return std::nullopt;
  }
  if (FT_New_Memory_Face(face->library, face->data.data(), static_cast<FT_Long>(face->data.size()), 0,
                         &face->face) != 0) {
    face->face = nullptr;
    return std::nullopt;
  }
  // glyph divides by the units per em, so 0 must be refused here.
  if (!FT_IS_SCALABLE(face->face) || face->face->units_per_EM == 0) return std::nullopt;
  return FontProgram(std::move(face));
}

bool FontProgram::cid_keyed() const {
  FT_Bool keyed = 0;
  // FreeType reports an error for formats without CIDs, which counts as not keyed.
  return FT_Get_CID_Is_Internally_CID_Keyed(face_->face, &keyed) == 0 && keyed;
}

bool FontProgram::has_cmap(uint16_t platform, uint16_t encoding) const {
  for (FT_Int i = 0; i < face_->face->num_charmaps; ++i) {
    const FT_CharMap map = face_->face->charmaps[i];
    if (map->platform_id == platform && map->encoding_id == encoding) return true;
  }
  return false;
}

std::optional<uint32_t> FontProgram::cmap_glyph(uint16_t platform, uint16_t encoding, uint32_t code) const {
  if (!face_->select(platform, encoding)) return std::nullopt;
  return face_->index(code);
}

std::optional<uint32_t> FontProgram::builtin_glyph(uint32_t code) const {
  for (FT_Int i = 0; i < face_->face->num_charmaps; ++i) {
    FT_CharMap map = face_->face->charmaps[i];
    const FT_Encoding encoding = map->encoding;
    // Takes the first of Adobe's own encodings and passes over other maps, such as the Unicode one
    // FreeType can build from glyph names.
    if (encoding != FT_ENCODING_ADOBE_CUSTOM && encoding != FT_ENCODING_ADOBE_STANDARD &&
        encoding != FT_ENCODING_ADOBE_EXPERT && encoding != FT_ENCODING_ADOBE_LATIN_1) {
      continue;
    }
    if (FT_Set_Charmap(face_->face, map) != 0) return std::nullopt;
    return face_->index(code);
  }
  return std::nullopt;
}

std::optional<uint32_t> FontProgram::named_glyph(const std::string& name) const {
  if (!FT_HAS_GLYPH_NAMES(face_->face)) return std::nullopt;
  const FT_UInt glyph = FT_Get_Name_Index(face_->face, name.c_str());
  if (glyph == 0) return std::nullopt;
  return glyph;
}

std::optional<ProgramGlyph> FontProgram::glyph(uint32_t index) const {
  FT_Face face = face_->face;
  // Unscaled loading keeps font units and needs no size set: an advance of 500 at 1000 units per
  // em becomes 0.5.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  const float em = static_cast<float>(face->units_per_EM);
  ProgramGlyph glyph;
  glyph.advance = static_cast<float>(slot->metrics.horiAdvance) / em;
  // A glyph without points keeps its advance, with a zero box and empty still true.
  if (slot->outline.n_points == 0) return glyph;
  FT_BBox box{};
  FT_Outline_Get_CBox(&slot->outline, &box);
  glyph.x0 = static_cast<float>(box.xMin) / em;
  glyph.y0 = static_cast<float>(box.yMin) / em;
  glyph.x1 = static_cast<float>(box.xMax) / em;
  glyph.y1 = static_cast<float>(box.yMax) / em;
  glyph.empty = false;
  return glyph;
}
