/*
 * Picks a pixel size and a row converter by format, checks the geometry against the memory given,
 * then has the converter append each row to one buffer, which leaves the padding between rows
 * behind.
 */
#include "pdf/images/bitmap_rgba.h"

#include "pdf/engine/pdfium_types.h"
#include "pdf/images/pixel_convert.h"

namespace {

using RowConversion = void (*)(std::span<const uint8_t>, std::vector<uint8_t>&);

struct BitmapLayout {
  size_t bytes_per_pixel = 0;
  RowConversion convert = nullptr;
};

BitmapLayout layout_of(int format) {
  switch (format) {
    case kFpdfBitmapFormatGray: return {1, gray_to_rgba};
    case kFpdfBitmapFormatBgr: return {3, bgr_to_rgba};
    case kFpdfBitmapFormatBgrx: return {4, bgrx_to_rgba};
    case kFpdfBitmapFormatBgra: return {4, bgra_to_rgba};
    default: return {};
  }
}

}  // namespace

std::optional<Bytes> bitmap_to_rgba(int format, uint32_t width, uint32_t height, size_t stride,
                                    std::span<const uint8_t> pixels) {
  const BitmapLayout layout = layout_of(format);
  if (layout.bytes_per_pixel == 0 || width == 0 || height == 0) return std::nullopt;
  const size_t row_bytes = size_t{width} * layout.bytes_per_pixel;
  // Dividing avoids an overflow in stride x height, and stride is not 0 once the first test
  // passes. The last row must bring its padding too: two rows of stride 16 need 32 bytes even if
  // each uses 15.
  if (stride < row_bytes || pixels.size() / stride < height) return std::nullopt;
  Bytes rgba;
  rgba.reserve(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) layout.convert(pixels.subspan(size_t{y} * stride, row_bytes), rgba);
  return rgba;
}
