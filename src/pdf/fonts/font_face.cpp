/*
 * Opens shared font bytes as a FreeType face and answers questions about glyphs, advances and
 * names from it. parse_font_face looks in the thread's short list of recent faces first; otherwise
 * it reads the table directory, opens the face and puts it at the front of that list. A FontFace
 * shares its FaceHolder with the list, so dropping an entry leaves faces in use intact.
 */
#include "pdf/fonts/font_face.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H

#include "lib/unicode_text.h"

namespace {

// One FreeType library per thread; faces keep it alive, so it is released
// only after the last face made with it.
struct LibraryHolder {
  FT_Library library = nullptr;
  LibraryHolder() {
    // A failed start leaves null, which parse_font_face tests before it opens a new face.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~LibraryHolder() {
    if (library) FT_Done_FreeType(library);
  }
  LibraryHolder(const LibraryHolder&) = delete;
  LibraryHolder& operator=(const LibraryHolder&) = delete;
};

}  // namespace

struct FaceHolder {
  std::shared_ptr<LibraryHolder> library;
  SharedBytes data;  // FreeType reads from these bytes for the face's life
  FT_Face face = nullptr;
  SfntTables tables;

  FaceHolder() = default;
  FaceHolder(const FaceHolder&) = delete;
  FaceHolder& operator=(const FaceHolder&) = delete;
  // The destructor body runs before the members are destroyed, so the library and the bytes still
  // exist while FreeType closes the face.
  ~FaceHolder() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

// Faces this thread parsed most recently, newest first. Bounded so that
// fonts made from passing buffers do not pile up.
constexpr size_t kRecentFacesPerThread = 12;

struct RecentFace {
  // Compared by address, never by content. The entry's holder shares the buffer, so the address
  // cannot pass to another buffer while the entry exists.
  const ByteBuffer* data;
  uint32_t face_index;
  std::shared_ptr<const FaceHolder> holder;
};

struct ThreadFonts {
  std::shared_ptr<LibraryHolder> library = std::make_shared<LibraryHolder>();
  std::vector<RecentFace> recent;
};

ThreadFonts& thread_fonts() {
  thread_local ThreadFonts fonts;
  return fonts;
}

std::optional<std::string> decode_utf16be(const uint8_t* bytes, size_t length) {
  if (length % 2 != 0) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < length; i += 2) {
    char32_t unit = static_cast<char32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 3 >= length) return std::nullopt;
      const char32_t low = static_cast<char32_t>((bytes[i + 2] << 8) | bytes[i + 3]);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of i then skips the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(text, unit);
  }
  return text;
}

}  // namespace

uint16_t FontFace::glyph_count() const {
  // The clamp keeps the cast from wrapping: 70000 glyphs would become 4464, but are reported as
  // 65535.
  return static_cast<uint16_t>(std::clamp<FT_Long>(holder_->face->num_glyphs, 0, 0xFFFF));
}

std::optional<uint16_t> FontFace::glyph_id(char32_t c) const {
  const FT_UInt glyph = FT_Get_Char_Index(holder_->face, c);
  if (glyph == 0 || glyph >= glyph_count()) return std::nullopt;
  return static_cast<uint16_t>(glyph);
}

std::optional<uint16_t> FontFace::advance(uint16_t glyph) const {
  if (glyph >= glyph_count()) return std::nullopt;
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE yields font units, so no size has to be set on the face first.
  if (FT_Get_Advance(holder_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return std::nullopt;
  return static_cast<uint16_t>(std::clamp<FT_Fixed>(advance, 0, 0xFFFF));
}

std::optional<std::string> FontFace::postscript_name() const {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(holder_->face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name{};
    if (FT_Get_Sfnt_Name(holder_->face, i, &name) != 0 || name.name_id != 6) continue;
    const bool unicode = name.platform_id == 0 || (name.platform_id == 3 && name.encoding_id <= 1) ||
                         (name.platform_id == 3 && name.encoding_id == 10);
    if (unicode) {
      // A record with an odd length or a broken surrogate pair is passed over, and a later record
      // may still supply the name.
      if (auto text = decode_utf16be(name.string, name.string_len)) return text;
      continue;
    }
    if (name.platform_id == 1 && name.encoding_id == 0) {
      std::string text;
      for (FT_UInt k = 0; k < name.string_len; ++k) {
        if (name.string[k] < 0x80) {
          text.push_back(static_cast<char>(name.string[k]));
        } else {
          append_utf8(text, kReplacementChar);
        }
      }
      return text;
    }
  }
  return std::nullopt;
}

const SfntTables& FontFace::tables() const { return holder_->tables; }

ByteView FontFace::data() const { return holder_->data->span(); }

std::optional<FontFace> parse_font_face(const SharedBytes& data, uint32_t face_index) {
  if (!data) return std::nullopt;
  ThreadFonts& fonts = thread_fonts();
  auto& recent = fonts.recent;
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].data == data.get() && recent[i].face_index == face_index) {
      // Moves the hit to the front and keeps the order of the rest: a hit on C in A, B, C gives C,
      // A, B. The entry dropped from a full list is thus the one unused for longest.
      std::rotate(recent.begin(), recent.begin() + static_cast<ptrdiff_t>(i),
                  recent.begin() + static_cast<ptrdiff_t>(i) + 1);
      return FontFace(recent.front().holder);
    }
  }
  if (!fonts.library->library) return std::nullopt;
  auto tables = read_sfnt_tables(data->span(), face_index);
  if (!tables) return std::nullopt;
  auto holder = std::make_shared<FaceHolder>();
  holder->library = fonts.library;
  holder->data = data;
  holder->tables = std::move(*tables);
  // FreeType does not copy the bytes, so the holder takes its share of them before the face is
  // opened.
  if (FT_New_Memory_Face(fonts.library->library, data->data(), static_cast<FT_Long>(data->size()),
                         static_cast<FT_Long>(face_index), &holder->face) != 0) {
    holder->face = nullptr;
    return std::nullopt;
  }
  recent.insert(recent.begin(), RecentFace{data.get(), face_index, holder});
  if (recent.size() > kRecentFacesPerThread) recent.pop_back();
  return FontFace(std::move(holder));
}
