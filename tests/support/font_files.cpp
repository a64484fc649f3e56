/*
 * Reads font files into shared buffers and makes patched copies by overwriting bytes of the table
 * directory or of a table. Both patching functions copy the font first, so the caller's buffer
 * stays as it was, then find the table's record with directory_entry.
 */
#include "support/font_files.h"

#include <stdexcept>

#include "support/fixtures.h"

namespace {

// The table count is big-endian at bytes 4 and 5, and 16-byte records follow from byte 12, so the
// third record (i = 2) starts at 44.
size_t directory_entry(const ByteBuffer& font, const std::string& tag) {
  const size_t count = (font.data()[4] << 8) | font.data()[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * i;
    if (std::string(reinterpret_cast<const char*>(font.data()) + record, 4) == tag) return record;
  }
  throw std::runtime_error("font has no table " + tag);
}

std::shared_ptr<ByteBuffer> copy_of(const SharedBytes& font) {
  return std::make_shared<ByteBuffer>(ByteBuffer::copy_of(font->span()));
}

}  // namespace

SharedBytes font_file_bytes(const std::string& path) {
  const std::string bytes = read_file_bytes(path);
  return std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

SharedBytes with_os2_fs_type(const SharedBytes& font, uint16_t version, uint16_t fs_type) {
  auto copy = copy_of(font);
  const size_t record = directory_entry(*copy, "OS/2");
  uint8_t* p = copy->data();
  // A record holds tag, checksum, offset and length, four bytes each; the offset counts from the
  // start of the file.
  const size_t offset = (size_t{p[record + 8]} << 24) | (p[record + 9] << 16) | (p[record + 10] << 8) | p[record + 11];
  p[offset] = static_cast<uint8_t>(version >> 8);
  p[offset + 1] = static_cast<uint8_t>(version);
  p[offset + 8] = static_cast<uint8_t>(fs_type >> 8);
  p[offset + 9] = static_cast<uint8_t>(fs_type);
  return copy;
}

SharedBytes with_table_renamed(const SharedBytes& font, const std::string& tag, const std::string& renamed) {
  auto copy = copy_of(font);
  const size_t record = directory_entry(*copy, tag);
  // renamed must supply four characters.
  for (size_t i = 0; i < 4; ++i) copy->data()[record + i] = static_cast<uint8_t>(renamed[i]);
  return copy;
}
