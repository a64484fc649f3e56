/*
 * Walks the segments of a JPEG to its first frame header and takes the picture's size and
 * component count from there. Two walks share the marker test and the 16-bit reader: one steps
 * over bytes it cannot place and keeps any component count, the other gives up at a malformed
 * segment and collects the EXIF orientation on its way. Both begin past the two-byte start marker
 * without checking it, so the caller has to know that the data is a JPEG.
 */
#include "pdf/images/jpeg_frame.h"

#include <algorithm>
#include <string_view>

namespace {

bool is_frame_marker(uint8_t marker) {
  // C0 to CF hold the frame headers, except C4 (Huffman tables), C8
  // (reserved) and CC (arithmetic conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG stores numbers high byte first: 0x01 0x2C gives 300. The caller must have checked that at +
// 1 lies inside the data.
uint32_t big_endian_16(std::span<const uint8_t> file, size_t at) {
  return (uint32_t{file[at]} << 8) | file[at + 1];
}

}  // namespace

Result<JpegFrame> find_jpeg_frame(std::span<const uint8_t> file) {
  size_t offset = 2;
  while (offset + 4 < file.size()) {
    if (file[offset] != 0xFF) {
      offset += 1;
      continue;
    }
    const uint8_t marker = file[offset + 1];
    if (marker == 0xFF) {  // a fill byte
      offset += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no segment follows
      offset += 2;
      continue;
    }
    // Ten bytes reach from the 0xFF to the component count: marker 2, length 2, sample precision
    // 1, height 2, width 2, count 1.
    if (is_frame_marker(marker) && file.size() - offset >= 10) {
      JpegFrame frame;
      frame.height = big_endian_16(file, offset + 5);
      frame.width = big_endian_16(file, offset + 7);
      frame.components = file[offset + 9];
      if (frame.width == 0 || frame.height == 0) return fail(command_error("UNSUPPORTED_IMAGE"));
      return frame;
    }
    // The length counts its own two bytes but not the marker's, so 17 moves 19 bytes on. Even a
    // length of 0 moves on by 2, so the loop ends.
    offset += 2 + big_endian_16(file, offset + 2);
  }
  return fail(command_error("UNSUPPORTED_IMAGE"));
}

namespace {

bool starts_with(std::span<const uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), data.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// The Orientation tag (0x0112) of the first image file directory of the TIFF
// structure in an "Exif" APP1 segment; 0 when there is none.
uint8_t exif_orientation(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 0;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!little && !big) return 0;
  auto read16 = [&](size_t at) -> uint32_t {
    return little ? (uint32_t{tiff[at]} | uint32_t{tiff[at + 1]} << 8) : (uint32_t{tiff[at]} << 8 | tiff[at + 1]);
  };
  auto read32 = [&](size_t at) -> uint64_t { return little ? (read16(at) | uint64_t{read16(at + 2)} << 16)
                                                           : (uint64_t{read16(at)} << 16 | read16(at + 2)); };
  // TIFF offsets count from the first byte of the structure. Held in 64 bits, the sums below
  // cannot wrap on a huge offset.
  const uint64_t directory = read32(4);
  if (directory + 2 > tiff.size()) return 0;
  const uint32_t entries = std::min<uint32_t>(read16(static_cast<size_t>(directory)), 256);
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 1 starts at 22
    // and its value at 30.
    const uint64_t entry = directory + 2 + uint64_t{i} * 12;
    if (entry + 12 > tiff.size()) break;
    if (read16(static_cast<size_t>(entry)) != 0x0112) continue;
    // A 16-bit value sits in the first two bytes of the four-byte value field in either byte
    // order.
    const uint32_t value = read16(static_cast<size_t>(entry + 8));
    return value >= 1 && value <= 8 ? static_cast<uint8_t>(value) : 0;
  }
  return 0;
}

}  // namespace

Result<JpegHeader> read_jpeg_header(std::span<const uint8_t> file) {
  JpegHeader header;
  size_t offset = 2;
  while (offset < file.size()) {
    if (file[offset] != 0xFF || offset + 1 >= file.size()) {
      offset += 1;
      continue;
    }
    const uint8_t marker = file[offset + 1];
    if (marker == 0xFF) {  // a fill byte
      offset += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no segment follows
      offset += 2;
      continue;
    }
    if (file.size() - offset < 4) break;
    const uint32_t length = big_endian_16(file, offset + 2);
    if (length < 2 || length > file.size() - offset - 2) return fail(command_error("UNSUPPORTED_IMAGE"));
    const auto data = file.subspan(offset + 4, length - 2);
    // The explicit length of 6 keeps the two zero bytes, which a plain literal would lose; the
    // TIFF structure starts right after them.
    if (marker == 0xE1 && starts_with(data, std::string_view("Exif\0\0", 6))) {
      // An unusable tag gives 0 and leaves the orientation found so far, or the default of 1.
      if (uint8_t orientation = exif_orientation(data.subspan(6))) header.orientation = orientation;
    } else if (is_frame_marker(marker)) {
      if (data.size() < 6) return fail(command_error("UNSUPPORTED_IMAGE"));
      header.frame.height = big_endian_16(data, 1);
      header.frame.width = big_endian_16(data, 3);
      header.frame.components = data[5];
      const uint8_t components = header.frame.components;
      if (header.frame.width == 0 || header.frame.height == 0 ||
          (components != 1 && components != 3 && components != 4)) {
        return fail(command_error("UNSUPPORTED_IMAGE"));
      }
      return header;
    }
    offset += 2 + length;
  }
  return fail(command_error("UNSUPPORTED_IMAGE"));
}
