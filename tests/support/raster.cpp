/*
 * Turns image replies into one RGBA form with tightly packed rows, whether they come as raw pixels
 * behind a size header or as PNG, so tests can read, crop and compare them alike.
 */
#include "support/raster.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

std::array<uint8_t, 4> RgbaImage::at(uint32_t x, uint32_t y) const {
  // In an image 10 pixels wide, (2, 1) starts at byte (10 + 2) * 4 = 48. at() throws past the end
  // of the pixels.
  const size_t offset = (static_cast<size_t>(y) * width + x) * 4;
  return {pixels.at(offset), pixels.at(offset + 1), pixels.at(offset + 2), pixels.at(offset + 3)};
}

RgbaImage RgbaImage::crop(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
  RgbaImage part{w, h, {}};
  for (uint32_t row = y; row < y + h; ++row) {
    // The iterators are not checked, so the part has to lie within the image.
    const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(row) * width + x) * 4);
    part.pixels.insert(part.pixels.end(), begin, begin + static_cast<std::ptrdiff_t>(w) * 4);
  }
  return part;
}

std::optional<RgbaImage> parse_rgba_reply(const std::string& bytes) {
  if (bytes.size() < 8) return std::nullopt;
  auto u32 = [&](size_t at) {
    uint32_t value = 0;
    // Starts at the highest byte of the little-endian number: 2C 01 00 00 gives 300.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  RgbaImage image{u32(0), u32(4), {}};
  if (bytes.size() != 8 + static_cast<size_t>(image.width) * image.height * 4) return std::nullopt;
  image.pixels.assign(bytes.begin() + 8, bytes.end());
  return image;
}

std::optional<RgbaImage> decode_png(const std::string& bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  // Has to be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{png.width, png.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}
