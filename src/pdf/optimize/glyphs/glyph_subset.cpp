/*
 * Rebuilds a TrueType program so that only wanted glyphs keep their outlines. The tables are
 * copied out of the input, the wanted set is widened by the parts of composite glyphs, and "glyf"
 * and "loca" are built anew from the old ones. Then "head" is adjusted, unneeded tables are
 * dropped, and the rest is sorted and written with fresh offsets and checksums. The order matters:
 * the glyph reader only views the old tables, so reading ends before they are replaced, and the
 * table pointers point into the vector, so their last use comes before tables are erased.
 */
#include "pdf/optimize/glyphs/glyph_subset.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

#include "pdf/fonts/truetype_subset.h"

namespace {

constexpr size_t kRecordSize = 16;

void put_u16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void put_u32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void set_u32(Bytes& out, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void pad_to_four(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// The table directory with every table copied out, or none when a table
// lies outside the program or the directory has more records than fit.
std::optional<std::vector<FontTable>> read_tables(ByteView program) {
  const uint16_t count = read_u16(program, 4);
  // A record takes 16 bytes, so a program of 100 bytes can hold at most 6; this also bounds the
  // reserve below.
  if (count == 0 || count > program.size() / kRecordSize) return std::nullopt;
  std::vector<FontTable> tables;
  tables.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 12 + i * kRecordSize;
    // A field that does not lie wholly inside the program reads as 0.
    const uint64_t offset = read_u32(program, record + 8);
    const uint64_t length = read_u32(program, record + 12);
    // Both values are 32-bit reads widened to 64 bits, so the sum cannot wrap round.
    if (offset > program.size() || offset + length > program.size()) return std::nullopt;
    FontTable table;
    for (size_t k = 0; k < 4; ++k) {
      table.tag.push_back(record + k < program.size() ? static_cast<char>(program[record + k]) : '\0');
    }
    table.data.assign(program.begin() + static_cast<ptrdiff_t>(offset),
                      program.begin() + static_cast<ptrdiff_t>(offset + length));
    tables.push_back(std::move(table));
  }
  return tables;
}

// Of several tables with the same tag the first counts; null means there is none.
FontTable* first_table(std::vector<FontTable>& tables, std::string_view tag) {
  auto found = std::ranges::find_if(tables, [&](const FontTable& table) { return table.tag == tag; });
  return found == tables.end() ? nullptr : &*found;
}

struct GlyphRange {
  size_t start = 0;
  size_t end = 0;  // start == end: an empty glyph
};

class SourceGlyphs {
 public:
  SourceGlyphs(ByteView loca, ByteView glyf, bool long_format) : loca_(loca), glyf_(glyf), long_(long_format) {}

  GlyphRange range(uint32_t glyph) const {
    size_t start = 0;
    size_t end = 0;
    if (long_) {
      if (4ull * glyph + 8 > loca_.size()) return {};
      start = read_u32(loca_, 4ull * glyph);
      end = read_u32(loca_, 4ull * glyph + 4);
    } else {
      if (2ull * glyph + 4 > loca_.size()) return {};
      // The short format stores halved offsets: for glyph 3 bytes 6 to 9 are read, and the values
      // 50 and 80 mean the range 100 to 160.
      start = 2ull * read_u16(loca_, 2ull * glyph);
      end = 2ull * read_u16(loca_, 2ull * glyph + 2);
    }
    // Reversed or overlong offsets give an empty glyph instead of failing the whole font.
    if (start >= end || end > glyf_.size()) return {};
    return {start, end};
  }

  ByteView bytes(GlyphRange range) const { return glyf_.subspan(range.start, range.end - range.start); }

 private:
  ByteView loca_;
  ByteView glyf_;
  bool long_;
};

// The glyph ids a composite glyph is built from.
std::vector<uint16_t> component_glyphs(ByteView glyph) {
  std::vector<uint16_t> components;
  // Component records follow the 10-byte glyph header.
  size_t at = 10;
  while (at < glyph.size()) {
    const uint16_t flags = at + 2 <= glyph.size() ? read_u16(glyph, at) : 0;
    const uint16_t index = at + 4 <= glyph.size() ? read_u16(glyph, at + 2) : 0;
    components.push_back(index);
    if (!(flags & 0x0020)) break;
    // Flags and index take 4 bytes, the two arguments 4 or 2, and an optional scale 2, 4 or 8.
    // Flags 0x0029 thus give 4 + 4 + 2 = 10, and the next component starts 10 bytes on.
    size_t next = 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) next += 2;
    else if (flags & 0x0040) next += 4;
    else if (flags & 0x0080) next += 8;
    at += next;
  }
  return components;
}

std::set<uint16_t> glyphs_to_keep(const SourceGlyphs& source, uint32_t glyph_count, const std::set<uint16_t>& codes) {
  std::set<uint16_t> keep = codes;
  keep.insert(0);
  std::deque<uint16_t> work(keep.begin(), keep.end());
  while (!work.empty()) {
    const uint16_t glyph = work.front();
    work.pop_front();
    if (glyph >= glyph_count) continue;
    const GlyphRange range = source.range(glyph);
    if (range.end - range.start < 2) continue;
    const ByteView bytes = source.bytes(range);
    // A negative contour count marks a composite glyph; a simple one refers to no others.
    if (read_i16(bytes, 0) >= 0) continue;
    for (uint16_t component : component_glyphs(bytes)) {
      // Only newly added ids are queued, so composites that refer to each other cannot loop
      // forever.
      if (keep.insert(component).second) work.push_back(component);
    }
  }
  return keep;
}

Bytes write_font(std::vector<FontTable>& tables) {
  const auto n = static_cast<uint16_t>(tables.size());
  uint16_t power = 1;
  uint16_t log2 = 0;
  // For 10 tables power ends at 8 and log2 at 3, so the header gets 128, 3 and 160 - 128 = 32.
  while (static_cast<uint32_t>(power) * 2 <= n) {
    power = static_cast<uint16_t>(power * 2);
    ++log2;
  }
  Bytes out;
  put_u32(out, 0x00010000);
  put_u16(out, n);
  put_u16(out, static_cast<uint16_t>(16 * power));
  put_u16(out, log2);
  put_u16(out, static_cast<uint16_t>(16 * n - 16 * power));
  size_t offset = 12 + kRecordSize * n;
  size_t head_offset = 0;
  for (const FontTable& table : tables) {
    for (char c : table.tag) out.push_back(static_cast<uint8_t>(c));
    put_u32(out, sfnt_checksum(table.data));
    put_u32(out, static_cast<uint32_t>(offset));
    put_u32(out, static_cast<uint32_t>(table.data.size()));
    if (table.tag == "head" && head_offset == 0) head_offset = offset;
    // Counts the padding that the second loop adds: a table of 54 bytes moves the next one on by
    // 56. Both loops must therefore go through the tables in the same order.
    offset += (table.data.size() + 3) / 4 * 4;
  }
  for (const FontTable& table : tables) {
    out.insert(out.end(), table.data.begin(), table.data.end());
    pad_to_four(out);
  }
  // The sum covers the finished file with this field still zero, as the caller left it, so this
  // has to be the last write.
  set_u32(out, head_offset + 8, 0xB1B0AFBAu - sfnt_checksum(out));
  return out;
}

}  // namespace

void drop_layout_tables(std::vector<FontTable>& tables) {
  static constexpr std::array<std::string_view, 10> kDropped = {"DSIG", "GSUB", "GPOS", "GDEF", "BASE",
                                                                "JSTF", "morx", "kern", "LTSH", "hdmx"};
  std::erase_if(tables, [](const FontTable& table) { return std::ranges::find(kDropped, table.tag) != kDropped.end(); });
}

std::optional<Bytes> subset_font_program(ByteView program, const std::set<uint16_t>& codes) {
  if (program.size() < 4) return std::nullopt;
  const uint32_t version = read_u32(program, 0);
  if (version != 0x00010000 && version != 0x74727565 /* "true" */) return std::nullopt;
  if (program.size() < 6) return std::nullopt;
  auto tables = read_tables(program);
  if (!tables) return std::nullopt;

  FontTable* head = first_table(*tables, "head");
  FontTable* loca = first_table(*tables, "loca");
  FontTable* glyf = first_table(*tables, "glyf");
  FontTable* maxp = first_table(*tables, "maxp");
  if (!head || !loca || !glyf || !maxp) return std::nullopt;

  const uint32_t glyph_count = maxp->data.size() >= 6 ? read_u16(maxp->data, 4) : 0;
  const bool long_format = head->data.size() >= 52 && read_u16(head->data, 50) == 1;
  const SourceGlyphs source(loca->data, glyf->data, long_format);
  const std::set<uint16_t> keep = glyphs_to_keep(source, glyph_count, codes);

  Bytes new_glyf;
  Bytes new_loca;
  new_loca.reserve(4ull * (glyph_count + 1));
  for (uint32_t glyph = 0; glyph < glyph_count; ++glyph) {
    // Written for dropped glyphs too: repeating the offset makes them empty and keeps later ids in
    // place. With glyph 0 padded to 32 bytes, glyph 1 dropped and glyph 2 taking 40, the entries
    // are 0, 32, 32, 72.
    put_u32(new_loca, static_cast<uint32_t>(new_glyf.size()));
    const GlyphRange range = source.range(glyph);
    if (keep.contains(static_cast<uint16_t>(glyph)) && range.end > range.start) {
      const ByteView bytes = source.bytes(range);
      new_glyf.insert(new_glyf.end(), bytes.begin(), bytes.end());
      pad_to_four(new_glyf);
    }
  }
  put_u32(new_loca, static_cast<uint32_t>(new_glyf.size()));
  glyf->data = std::move(new_glyf);
  loca->data = std::move(new_loca);

  if (head->data.size() < 54) return std::nullopt;
  // The new offsets are 4 bytes each, so the format field must say long (1), whatever it said
  // before.
  head->data[50] = 0;
  head->data[51] = 1;
  set_u32(head->data, 8, 0);

  drop_layout_tables(*tables);
  // Stable, so that the first "head", the one edited above, is still the first when write_font
  // picks the table to patch.
  std::ranges::stable_sort(*tables, [](const FontTable& a, const FontTable& b) { return a.tag < b.tag; });
  return write_font(*tables);
}
