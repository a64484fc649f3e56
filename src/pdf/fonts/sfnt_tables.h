#pragma once
// The table directory of a TrueType (sfnt) font file, read in place: each
// table's bytes are a view into the font data, which must outlive the
// directory. Also the big-endian readers the font code shares.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using ByteView = std::span<const uint8_t>;

// A four-character table tag ("glyf", "OS/2", "cvt ") as its big-endian
// 32-bit value, so that tags sort the way a font's directory does.
constexpr uint32_t sfnt_tag(std::string_view tag) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(i < tag.size() ? tag[i] : ' ');
  return value;
}

// Big-endian values at offset; 0 when the bytes are not all inside data.
uint16_t read_u16(ByteView data, size_t offset);
int16_t read_i16(ByteView data, size_t offset);
uint32_t read_u32(ByteView data, size_t offset);

class SfntTables {
 public:
  // The table with this tag, or none when the directory has no such entry
  // or its range lies outside the file.
  std::optional<ByteView> find(uint32_t tag) const;
  bool has(uint32_t tag) const { return find(tag).has_value(); }

 private:
  friend std::optional<SfntTables> read_sfnt_tables(ByteView data, uint32_t face_index);
  std::map<uint32_t, ByteView> tables_;
};

// The directory of face face_index: of a collection ("ttcf") the face'th
// font, of a single font file face 0 only. None when the header or the
// directory does not fit in data. Tables whose range lies outside the file
// are left out.
std::optional<SfntTables> read_sfnt_tables(ByteView data, uint32_t face_index);
