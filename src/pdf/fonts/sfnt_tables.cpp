/*
 * Reads big-endian numbers and the table directory of an sfnt file or collection. read_sfnt_tables
 * finds where the chosen face starts, checks that its directory fits, and maps tags to views into
 * the caller's bytes, which must outlive the result.
 */
#include "pdf/fonts/sfnt_tables.h"

uint16_t read_u16(ByteView data, size_t offset) {
  // Subtracting after the first test avoids the overflow that offset + 2 could have. A read past
  // the end gives 0.
  if (offset > data.size() || data.size() - offset < 2) return 0;
  return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
}

int16_t read_i16(ByteView data, size_t offset) { return static_cast<int16_t>(read_u16(data, offset)); }

uint32_t read_u32(ByteView data, size_t offset) {
  if (offset > data.size() || data.size() - offset < 4) return 0;
  return (uint32_t{data[offset]} << 24) | (uint32_t{data[offset + 1]} << 16) | (uint32_t{data[offset + 2]} << 8) |
         uint32_t{data[offset + 3]};
}

std::optional<ByteView> SfntTables::find(uint32_t tag) const {
  auto found = tables_.find(tag);
  if (found == tables_.end()) return std::nullopt;
  return found->second;
}

std::optional<SfntTables> read_sfnt_tables(ByteView data, uint32_t face_index) {
  size_t start = 0;
  if (data.size() >= 12 && read_u32(data, 0) == sfnt_tag("ttcf")) {
    const uint32_t faces = read_u32(data, 8);
    // The face's offset must lie inside the data: for face 1 it is at byte 16, so 20 bytes are
    // needed.
    if (face_index >= faces || 12 + 4 * size_t{face_index} + 4 > data.size()) return std::nullopt;
    start = read_u32(data, 12 + 4 * size_t{face_index});
  } else if (face_index != 0) {
    return std::nullopt;
  }
  if (start > data.size() || data.size() - start < 12) return std::nullopt;
  const size_t count = read_u16(data, start + 4);
  // Each record takes 16 bytes after the 12-byte header, so the loop below stays within the data.
  if ((data.size() - start - 12) / 16 < count) return std::nullopt;
  SfntTables directory;
  for (size_t i = 0; i < count; ++i) {
    const size_t record = start + 12 + 16 * i;
    const uint32_t tag = read_u32(data, record);
    const uint64_t offset = read_u32(data, record + 8);
    const uint64_t length = read_u32(data, record + 12);
    // The sum is done in 64 bits and cannot wrap. A table reaching past the end is left out, and
    // find then reports it as absent.
    if (offset + length > data.size()) continue;
    // Offsets count from the start of the file, in collections too. For a repeated tag the first
    // table kept wins.
    directory.tables_.try_emplace(tag, data.subspan(offset, length));
  }
  return directory;
}
