#include "pdf/images/jpeg_frame.h"

namespace {

bool is_frame_marker(uint8_t marker) {
  // C0 to CF hold the frame headers, except C4 (Huffman tables), C8
  // (reserved) and CC (arithmetic conditioning).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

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
    if (is_frame_marker(marker) && file.size() - offset >= 10) {
      JpegFrame frame;
      frame.height = big_endian_16(file, offset + 5);
      frame.width = big_endian_16(file, offset + 7);
      frame.components = file[offset + 9];
      if (frame.width == 0 || frame.height == 0) return fail(command_error("UNSUPPORTED_IMAGE"));
      return frame;
    }
    offset += 2 + big_endian_16(file, offset + 2);
  }
  return fail(command_error("UNSUPPORTED_IMAGE"));
}
