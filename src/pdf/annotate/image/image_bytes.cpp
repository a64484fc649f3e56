#include "pdf/annotate/image/image_bytes.h"

namespace {

uint16_t big_endian16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
}

bool is_start_of_frame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool starts_like_png(std::span<const uint8_t> data) {
  return data.size() > 3 && data[0] == 0x89 && data[1] == 0x50 && data[2] == 0x4E && data[3] == 0x47;
}

}  // namespace

Result<JpegInfo> jpeg_info(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return fail(command_error("IMAGE_UNSUPPORTED"));
  size_t at = 2;
  while (at + 4 <= data.size()) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no segment
      at += 2;
      continue;
    }
    if (is_start_of_frame(marker)) {
      if (data.size() - at < 10) return fail(command_error("IMAGE_INVALID"));
      JpegInfo info{big_endian16(data, at + 7), big_endian16(data, at + 5), data[at + 9]};
      if (info.width == 0 || info.height == 0) return fail(command_error("IMAGE_INVALID"));
      return info;
    }
    at += size_t{big_endian16(data, at + 2)} + 2;
  }
  return fail(command_error("IMAGE_INVALID"));
}

Result<ImageSize> read_image_bytes(std::span<const uint8_t> data) {
  if (starts_like_png(data)) return read_png_size(data);
  auto jpeg = jpeg_info(data);
  if (!jpeg) return fail(std::move(jpeg.error()));
  return ImageSize{jpeg->width, jpeg->height};
}
