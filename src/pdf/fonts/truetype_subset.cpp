/*
 * Builds a smaller TrueType font holding the outlines that a set of characters needs.
 * subset_truetype maps the characters to glyphs, adds glyph 0 and the parts of composite glyphs,
 * rewrites the tables that depend on the choice and copies the rest it keeps. Glyph numbers stay
 * as they were: a dropped glyph becomes an empty range in "loca", so metrics and component
 * references remain valid unedited. assemble comes last, since it needs each table's final bytes
 * for the offsets and checksums.
 */
#include "pdf/fonts/truetype_subset.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "pdf/fonts/font_face.h"

namespace {

// The checksum of a whole font file comes to this value once the adjustment in "head" is filled
// in.
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;

// Only the low 16 bits are written; the wider parameter lets callers pass 32-bit sums.
void put_u16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void put_u32(Bytes& out, uint32_t value) {
  put_u16(out, value >> 16);
  put_u16(out, value & 0xFFFF);
}

// A write that would pass the end is dropped, so a table shorter than expected keeps its length.
void set_u16(Bytes& out, size_t offset, uint16_t value) {
  if (offset + 2 > out.size()) return;
  out[offset] = static_cast<uint8_t>(value >> 8);
  out[offset + 1] = static_cast<uint8_t>(value);
}

void set_u32(Bytes& out, size_t offset, uint32_t value) {
  set_u16(out, offset, static_cast<uint16_t>(value >> 16));
  set_u16(out, offset + 2, static_cast<uint16_t>(value));
}

void pad_to_4(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// The largest power of two not above n (n >= 1), and its base-2 logarithm.
std::pair<uint32_t, uint32_t> floor_power_of_two(uint32_t n) {
  uint32_t power = 1;
  uint32_t log = 0;
  // For n = 10 the power goes 1, 2, 4, 8 and stops because 16 is above 10, giving {8, 3}.
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  return {power, log};
}

// Finds outlines through "loca". It holds views only, so the font data must outlive it.
class GlyphTable {
 public:
  GlyphTable(ByteView glyf, ByteView loca, uint16_t glyph_count, bool long_offsets)
      : glyf_(glyf), loca_(loca), glyph_count_(glyph_count), long_offsets_(long_offsets) {}

  // The glyph's bytes when its loca range is non-empty and inside "glyf".
  std::optional<ByteView> glyph(uint32_t id) const {
    if (id >= glyph_count_) return std::nullopt;
    const size_t entry = long_offsets_ ? 4 : 2;
    // A glyph ends where the next one starts, so entries id and id + 1 must both be there: with
    // short offsets glyph 3 needs (3 + 2) * 2 = 10 bytes.
    if ((size_t{id} + 2) * entry > loca_.size()) return std::nullopt;
    // Short offsets are stored halved: 50 means byte 100.
    const uint64_t start = long_offsets_ ? read_u32(loca_, id * 4) : uint64_t{read_u16(loca_, id * 2)} * 2;
    const uint64_t end = long_offsets_ ? read_u32(loca_, (id + 1) * 4) : uint64_t{read_u16(loca_, (id + 1) * 2)} * 2;
    // Equal offsets are normal for a glyph without an outline, such as a space.
    if (end <= start || end > glyf_.size()) return std::nullopt;
    return glyf_.subspan(start, end - start);
  }

  uint16_t glyph_count() const { return glyph_count_; }

 private:
  ByteView glyf_;
  ByteView loca_;
  uint16_t glyph_count_;
  bool long_offsets_;
};

// Adds the components of composite glyphs, and theirs, to kept.
void close_over_components(const GlyphTable& glyphs, std::set<uint16_t>& kept) {
  constexpr uint16_t kArgsAreWords = 0x0001;
  constexpr uint16_t kHaveScale = 0x0008;
  constexpr uint16_t kMoreComponents = 0x0020;
  constexpr uint16_t kHaveXYScale = 0x0040;
  constexpr uint16_t kHaveTwoByTwo = 0x0080;
  std::vector<uint16_t> work(kept.begin(), kept.end());
  while (!work.empty()) {
    const uint16_t id = work.back();
    work.pop_back();
    const auto glyph = glyphs.glyph(id);
    // A composite glyph has a negative contour count, seen in the sign bit of its first byte.
    // Simple and empty glyphs refer to no others.
    if (!glyph || glyph->size() < 2 || ((*glyph)[0] & 0x80) == 0) continue;
    // Skips the contour count and the four bounds, 2 bytes each.
    size_t offset = 10;
    while (offset + 4 <= glyph->size()) {
      const uint16_t flags = read_u16(*glyph, offset);
      const uint16_t component = read_u16(*glyph, offset + 2);
      // Only a glyph new to the set is queued, so each is handled once and glyphs that refer to
      // each other in a circle still come to an end.
      if (kept.insert(component).second) work.push_back(component);
      offset += 4;
      // The two placement arguments are words or bytes. With flags 0x0023 and no scale, a
      // component at 10 takes 4 + 4 bytes and the next starts at 18.
      offset += (flags & kArgsAreWords) ? 4 : 2;
      if (flags & kHaveScale) {
        offset += 2;
      } else if (flags & kHaveXYScale) {
        offset += 4;
      } else if (flags & kHaveTwoByTwo) {
        offset += 8;
      }
      if (!(flags & kMoreComponents)) break;
    }
  }
}

Bytes build_cmap(const std::map<char32_t, uint16_t>& char_to_glyph) {
  // A format 4 subtable's length is 16 bits: at most this many segments fit,
  // the closing one included. Characters beyond stay in format 12 only.
  constexpr size_t kMaxFormat4Segments = (0xFFFF - 16) / 8;
  std::vector<std::pair<uint16_t, uint16_t>> bmp;
  for (const auto& [c, glyph] : char_to_glyph) {
    // The map is in rising order, so the first character that does not fit ends the loop. 0xFFFF
    // is left out because the closing segment uses it. The limit works out at 8189 segments, so at
    // most 8188 characters.
    if (c > 0xFFFE || bmp.size() + 1 >= kMaxFormat4Segments) break;
    bmp.emplace_back(static_cast<uint16_t>(c), glyph);
  }
  const uint32_t segments = static_cast<uint32_t>(bmp.size()) + 1;
  const auto [power, log] = floor_power_of_two(segments);

  Bytes format4;
  put_u16(format4, 4);
  put_u16(format4, 16 + 8 * segments);
  put_u16(format4, 0);  // language
  // Twice the segment count, then the values for a binary search: 10 segments give 20, 16, 3 and
  // 4.
  put_u16(format4, 2 * segments);
  put_u16(format4, 2 * power);
  put_u16(format4, log);
  put_u16(format4, 2 * segments - 2 * power);
  for (const auto& [c, glyph] : bmp) put_u16(format4, c);  // end codes
  put_u16(format4, 0xFFFF);
  put_u16(format4, 0);  // reserved pad
  for (const auto& [c, glyph] : bmp) put_u16(format4, c);  // start codes
  put_u16(format4, 0xFFFF);
  // A reader adds the delta to the character modulo 65536: character 65 for glyph 5 stores 65476,
  // and 65 + 65476 wraps to 5.
  for (const auto& [c, glyph] : bmp) put_u16(format4, static_cast<uint16_t>(glyph - c));
  // The closing segment maps 0xFFFF to 0xFFFF + 1, which wraps to glyph 0.
  put_u16(format4, 1);
  for (size_t i = 0; i < segments; ++i) put_u16(format4, 0);  // idRangeOffset

  Bytes format12;
  put_u16(format12, 12);
  put_u16(format12, 0);
  put_u32(format12, 16 + 12 * static_cast<uint32_t>(char_to_glyph.size()));
  put_u32(format12, 0);  // language
  put_u32(format12, static_cast<uint32_t>(char_to_glyph.size()));
  // One group for each character, with the same start and end. Groups must rise by character,
  // which the map's order provides.
  for (const auto& [c, glyph] : char_to_glyph) {
    put_u32(format12, c);
    put_u32(format12, c);
    put_u32(format12, glyph);
  }

  Bytes cmap;
  put_u16(cmap, 0);
  put_u16(cmap, 2);
  put_u16(cmap, 3);
  put_u16(cmap, 1);
  // The first subtable starts after the 4-byte header and two 8-byte records, at 20.
  put_u32(cmap, 20);
  put_u16(cmap, 3);
  put_u16(cmap, 10);
  put_u32(cmap, 20 + static_cast<uint32_t>(format4.size()));
  cmap.insert(cmap.end(), format4.begin(), format4.end());
  cmap.insert(cmap.end(), format12.begin(), format12.end());
  return cmap;
}

// Both loops walk the map in the same order, so the offsets written in the directory match where
// the data lands; the map also sorts the tags, as the directory requires.
Bytes assemble(const std::map<uint32_t, Bytes>& tables) {
  const uint32_t count = static_cast<uint32_t>(tables.size());
  const auto [power, log] = floor_power_of_two(std::max<uint32_t>(count, 1));
  Bytes file;
  put_u32(file, 0x00010000);
  put_u16(file, count);
  put_u16(file, 16 * power);
  put_u16(file, log);
  put_u16(file, 16 * count - 16 * power);
  uint32_t offset = 12 + 16 * count;
  for (const auto& [tag, data] : tables) {
    put_u32(file, tag);
    put_u32(file, sfnt_checksum(data));
    put_u32(file, offset);
    put_u32(file, static_cast<uint32_t>(data.size()));
    // Rounded up as pad_to_4 does below: 10 bytes of data move the offset by 12.
    offset += static_cast<uint32_t>((data.size() + 3) / 4 * 4);
  }
  size_t head_offset = 0;
  for (const auto& [tag, data] : tables) {
    if (tag == sfnt_tag("head")) head_offset = file.size();
    file.insert(file.end(), data.begin(), data.end());
    pad_to_4(file);
  }
  // The sum must be taken while the adjustment field still holds 0, as the caller left it.
  if (tables.contains(sfnt_tag("head"))) set_u32(file, head_offset + 8, kChecksumMagic - sfnt_checksum(file));
  return file;
}

}  // namespace

// Bytes missing from the last word count as 0, so padding does not change the sum, which wraps
// modulo 2^32. The bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
uint32_t sfnt_checksum(std::span<const uint8_t> data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
    sum += word;
  }
  return sum;
}

Result<Bytes> subset_truetype(const SharedBytes& data, uint32_t face_index, const CharacterSet& characters) {
  const auto face = parse_font_face(data, face_index);
  if (!face) return fail(command_error("FONT_INVALID"));
  const SfntTables& source = face->tables();
  const auto head = source.find(sfnt_tag("head"));
  const auto maxp = source.find(sfnt_tag("maxp"));
  const auto loca = source.find(sfnt_tag("loca"));
  const auto glyf = source.find(sfnt_tag("glyf"));
  // Fonts whose outlines are not in "glyf", such as those with CFF outlines, are refused here.
  if (!head || !maxp || !loca || !glyf) return fail(command_error("FONT_INVALID"));

  const uint16_t glyph_count = maxp->size() >= 6 ? read_u16(*maxp, 4) : 0;
  const bool long_offsets = head->size() >= 52 && read_u16(*head, 50) == 1;
  const GlyphTable glyphs(*glyf, *loca, glyph_count, long_offsets);

  std::map<char32_t, uint16_t> char_to_glyph;
  // Glyph 0 is what a reader shows for a character the font lacks, so it stays in even when no
  // character maps to it.
  std::set<uint16_t> kept{0};
  for (char32_t c : characters) {
    // A character without a glyph is left out of the new "cmap" and is not an error.
    if (auto glyph = face->glyph_id(c)) {
      char_to_glyph.emplace(c, *glyph);
      kept.insert(*glyph);
    }
  }
  close_over_components(glyphs, kept);

  std::map<uint32_t, Bytes> tables;
  // References into a std::map stay valid while other tables are added.
  Bytes& new_glyf = tables[sfnt_tag("glyf")];
  Bytes& new_loca = tables[sfnt_tag("loca")];
  for (uint32_t id = 0; id < glyph_count; ++id) {
    // Written for dropped glyphs too, which makes their range empty. If glyph 0 has 30 bytes and
    // glyph 1 is dropped, glyphs 0, 1 and 2 start at 0, 32 and 32.
    put_u32(new_loca, static_cast<uint32_t>(new_glyf.size()));
    if (!kept.contains(static_cast<uint16_t>(id))) continue;
    if (auto glyph = glyphs.glyph(id)) {
      new_glyf.insert(new_glyf.end(), glyph->begin(), glyph->end());
      pad_to_4(new_glyf);
    }
  }
  // One entry more than there are glyphs, to mark the end of the last.
  put_u32(new_loca, static_cast<uint32_t>(new_glyf.size()));

  Bytes& new_head = tables[sfnt_tag("head")];
  new_head.assign(head->begin(), head->end());
  set_u32(new_head, 8, 0);
  // The new "loca" has 32-bit offsets whatever the source used, and this field must say so.
  set_u16(new_head, 50, 1);

  tables[sfnt_tag("cmap")] = build_cmap(char_to_glyph);

  if (const auto post = source.find(sfnt_tag("post"))) {
    Bytes new_post(32, 0);
    if (post->size() >= 32) std::copy(post->begin(), post->begin() + 32, new_post.begin());
    // Version 3 has no glyph names, so the 32-byte header is the whole table.
    set_u32(new_post, 0, 0x00030000);
    tables[sfnt_tag("post")] = std::move(new_post);
  }
  // Tables the source lacks are skipped, and source tables not named in this function are dropped.
  // "cvt ", "fpgm" and "prep" serve the hinting instructions in the copied outlines.
  for (const char* tag : {"hhea", "hmtx", "maxp", "name", "OS/2", "cvt ", "fpgm", "prep", "gasp"}) {
    if (const auto table = source.find(sfnt_tag(tag))) tables[sfnt_tag(tag)].assign(table->begin(), table->end());
  }
  return assemble(tables);
}
