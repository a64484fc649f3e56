#include "pdf/annotate/image/image_bytes.h"

#include "pdf/images/jpeg_frame.h"

namespace {

bool starts_like_png(std::span<const uint8_t> data) {
  return data.size() > 3 && data[0] == 0x89 && data[1] == 0x50 && data[2] == 0x4E && data[3] == 0x47;
}

}  // namespace

Result<JpegFrame> jpeg_info(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return fail(command_error("IMAGE_UNSUPPORTED"));
  // The same marker walk as image files placed on pages; here a missing,
  // cut-short or empty frame header is an invalid image.
  auto frame = find_jpeg_frame(data);
  if (!frame) return fail(command_error("IMAGE_INVALID"));
  return *frame;
}

Result<ImageSize> read_image_bytes(std::span<const uint8_t> data) {
  if (starts_like_png(data)) return read_png_size(data);
  auto jpeg = jpeg_info(data);
  if (!jpeg) return fail(std::move(jpeg.error()));
  return ImageSize{jpeg->width, jpeg->height};
}
