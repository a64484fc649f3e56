/*
 * Turns a font file into an immutable LoadedFont. load_font_file looks in the process-wide cache,
 * reads the file on a miss, passes the bytes to load_font_data and stores the result, null
 * included. load_font_data does its refusals first, on tables and embedding permissions, and then
 * fills in names and metrics. font_face later parses the same bytes again for callers who need
 * lookups.
 */
#include "pdf/fonts/loaded_font.h"

#include <fstream>
#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr uint16_t kNoSubsetting = 0x0100;
constexpr uint16_t kBitmapEmbeddingOnly = 0x0200;
constexpr uint16_t kUseTypoMetrics = 0x0080;

// The fsType permission as font parsers read it: from version 3 on the low
// four bits are exclusive values and 2 means restricted; before that the
// most permissive bit set wins, and only a bit other than 4 and 8 restricts.
bool restricted_licence(uint16_t version, uint16_t fs_type) {
  // The value 1 shows the difference: it restricts before version 3 but not from it on. The value
  // 6 restricts in neither case, since before version 3 its bit 4 outweighs bit 2.
  const uint16_t bits = fs_type & 0x000F;
  if (version >= 3) return bits == 2;
  return bits != 0 && (bits & 0x0004) == 0 && (bits & 0x0008) == 0;
}

bool embedding_refused(ByteView os2) {
  // A table too short to hold fsType at bytes 8 and 9 states no refusal, so the font passes.
  if (os2.size() < 10) return false;
  const uint16_t version = read_u16(os2, 0);
  const uint16_t fs_type = read_u16(os2, 8);
  if (restricted_licence(version, fs_type)) return true;
  // These two bits are heeded from version 2 on. Either one refuses the font, since what gets
  // embedded is a subset with outlines.
  return version >= 2 && (fs_type & (kNoSubsetting | kBitmapEmbeddingOnly)) != 0;
}

std::string reduced_postscript_name(const FontFace& face) {
  const auto name = face.postscript_name();
  if (!name) return "QuorvaneFont";
  std::string kept;
  for (char c : *name) {
    // Drops spaces and other signs, so "Noto Sans_X" becomes "NotoSansX". A name without any kept
    // character comes out empty, not as the fallback.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') kept.push_back(c);
  }
  return kept;
}

struct VerticalMetrics {
  int16_t ascender = 0;
  int16_t descender = 0;
  int16_t cap_height = 0;
};

VerticalMetrics vertical_metrics(ByteView hhea, std::optional<ByteView> os2) {
  // 78 bytes reach the end of the Windows descent at offset 76, the last field the line metrics
  // need. A shorter table is treated as absent.
  const bool has_os2 = os2 && os2->size() >= 78;
  const uint16_t os2_version = has_os2 ? read_u16(*os2, 0) : 0;
  const int16_t typo_ascender = has_os2 ? read_i16(*os2, 68) : 0;
  const int16_t typo_descender = has_os2 ? read_i16(*os2, 70) : 0;
  VerticalMetrics metrics;
  if (has_os2 && os2_version >= 4 && (read_u16(*os2, 62) & kUseTypoMetrics) != 0) {
    metrics.ascender = typo_ascender;
    metrics.descender = typo_descender;
  } else {
    metrics.ascender = read_i16(hhea, 4);
    metrics.descender = read_i16(hhea, 6);
    // Ascender and descender fall back separately, so one may come from hhea and the other from
    // OS/2.
    if (metrics.ascender == 0 && has_os2) {
      metrics.ascender = typo_ascender != 0 ? typo_ascender : static_cast<int16_t>(read_u16(*os2, 74));
    }
    if (metrics.descender == 0 && has_os2) {
      // The Windows descent is an unsigned distance below the baseline, so it is negated to match
      // the others: 434 becomes -434.
      metrics.descender = typo_descender != 0 ? typo_descender : static_cast<int16_t>(-read_u16(*os2, 76));
    }
  }
  // The cap height lies at offset 88 and needs two bytes, hence 90.
  const bool has_cap_height = has_os2 && os2_version >= 2 && os2->size() >= 90;
  metrics.cap_height = has_cap_height ? read_i16(*os2, 88) : metrics.ascender;
  return metrics;
}

std::optional<SharedBytes> read_whole_file(const std::string& path) {
  // Opened at the end so that tellg gives the size. It gives -1 on failure, which the check below
  // refuses together with an empty file.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const std::streamoff size = file.tellg();
  if (size <= 0) return std::nullopt;
  auto buffer = std::make_shared<ByteBuffer>(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(buffer->data()), size)) return std::nullopt;
  return buffer;
}

using CacheKey = std::pair<std::string, uint32_t>;

// The mutex guards the map alone. The fonts are const and may be used without it once handed out.
struct FontCache {
  std::mutex mutex;
  std::map<CacheKey, SharedFont> fonts;  // null: the font cannot be used
};

FontCache& font_cache() {
  static FontCache cache;
  return cache;
}

}  // namespace

SharedFont load_font_data(std::string path, SharedBytes data, uint32_t face_index) {
  auto face = parse_font_face(data, face_index);
  if (!face) return nullptr;
  const SfntTables& tables = face->tables();
  const auto head = tables.find(sfnt_tag("head"));
  const auto hhea = tables.find(sfnt_tag("hhea"));
  // Fonts with CFF outlines lack these two tables and are turned away here.
  if (!tables.has(sfnt_tag("glyf")) || !tables.has(sfnt_tag("loca"))) return nullptr;
  if (!head || head->size() < 54 || !hhea || hhea->size() < 36) return nullptr;
  const auto os2 = tables.find(sfnt_tag("OS/2"));
  if (os2 && embedding_refused(*os2)) return nullptr;
  const uint16_t units_per_em = read_u16(*head, 18);
  // Besides bounding the value, this keeps later divisions by units_per_em from meeting zero.
  if (units_per_em < 16 || units_per_em > 16384) return nullptr;

  auto font = std::make_shared<LoadedFont>();
  font->path = std::move(path);
  font->postscript_name = reduced_postscript_name(*face);
  // Moves the ownership, not the bytes, so the table views in hhea and os2 can still be read
  // below.
  font->data = std::move(data);
  font->bounding_box = {read_i16(*head, 36), read_i16(*head, 38), read_i16(*head, 40), read_i16(*head, 42)};
  font->face_index = face_index;
  font->units_per_em = units_per_em;
  const VerticalMetrics metrics = vertical_metrics(*hhea, os2);
  font->ascender = metrics.ascender;
  font->descender = metrics.descender;
  font->cap_height = metrics.cap_height;
  return font;
}

SharedFont load_font_file(const std::string& path, uint32_t face_index) {
  FontCache& cache = font_cache();
  CacheKey key{path, face_index};
  {
    // Held just for the lookup, so that a slow file read does not block threads asking for other
    // fonts.
    std::lock_guard lock(cache.mutex);
    auto found = cache.fonts.find(key);
    if (found != cache.fonts.end()) return found->second;
  }
  SharedFont font;
  if (auto data = read_whole_file(path)) font = load_font_data(path, std::move(*data), face_index);
  std::lock_guard lock(cache.mutex);
  // Stores null for a file that could not be read or used. If another thread stored the same key
  // meanwhile, its entry is replaced, while that caller's font lives on through its own pointer.
  cache.fonts.insert_or_assign(std::move(key), font);
  return font;
}

FontFace font_face(const LoadedFont& font) {
  auto face = parse_font_face(font.data, font.face_index);
  // The same bytes parsed when the font was loaded; only running out of
  // memory could make this fail, which the engine's guard turns into an error.
  if (!face) throw std::bad_alloc();
  return *face;
}
