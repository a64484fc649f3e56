#include "pdf/images/bitmap_rgba.h"

#include "pdf/engine/pdfium_types.h"

namespace {

size_t bytes_per_pixel(int format) {
  switch (format) {
    case kFpdfBitmapFormatGray: return 1;
    case kFpdfBitmapFormatBgr: return 3;
    case kFpdfBitmapFormatBgrx:
    case kFpdfBitmapFormatBgra: return 4;
    default: return 0;
  }
}

}  // namespace

std::optional<Bytes> bitmap_to_rgba(int format, uint32_t width, uint32_t height, size_t stride,
                                    std::span<const uint8_t> pixels) {
  const size_t pixel_bytes = bytes_per_pixel(format);
  if (pixel_bytes == 0 || width == 0 || height == 0) return std::nullopt;
  const size_t row_bytes = size_t{width} * pixel_bytes;
  if (stride < row_bytes || pixels.size() / stride < height) return std::nullopt;
  Bytes rgba(size_t{width} * height * 4);
  uint8_t* out = rgba.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + size_t{y} * stride;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const uint8_t* in = row + size_t{x} * pixel_bytes;
      if (pixel_bytes == 1) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
        continue;
      }
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = format == kFpdfBitmapFormatBgra ? in[3] : 255;
    }
  }
  return rgba;
}
