#pragma once
// Image files made by the tests: PNG files of any colour model, JPEG files
// encoded by libjpeg, and hand-made headers that only claim a size.

#include <cstdint>
#include <string>
#include <vector>

struct PngRecipe {
  uint32_t width = 1;
  uint32_t height = 1;
  // libpng's PNG_COLOR_TYPE_* value and bit depth.
  int color_type = 6;
  int bit_depth = 8;
  // Rows from the top, packed at the bit depth (16-bit samples big-endian).
  std::vector<uint8_t> samples;
  // For palette images: R, G, B per entry, and the alpha of the first
  // entries (tRNS).
  std::vector<uint8_t> palette;
  std::vector<uint8_t> palette_alpha;
  bool interlaced = false;
};

std::string encode_test_png(const PngRecipe& recipe);

// A PNG of 8-bit RGB pixels, width x height x 3 bytes.
std::string encode_rgb_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// The PNG signature, an IHDR claiming width x height (8-bit RGBA), an IDAT
// holding the compressed data of a few rows' worth of zeros, and IEND, all
// with correct checksums: a file of a hundred bytes or so.
std::string png_claiming_size(uint32_t width, uint32_t height);

// libjpeg's output with its default (standard) Huffman tables for rows of
// samples from the top: components 1 (gray), 3 (RGB) or 4 (CMYK). A CMYK
// file carries the Adobe APP14 segment libjpeg writes by default unless
// adobe_marker is false.
std::string encode_standard_jpeg(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, int components,
                                 int quality, bool adobe_marker = true);

// A JPEG file (quality 95) of width x height pixels of one colour.
std::string encode_test_jpeg(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue);

// A four-component (CMYK) JPEG of one colour, samples as libjpeg takes them,
// with or without the Adobe APP14 segment.
std::string encode_cmyk_jpeg(uint32_t width, uint32_t height, uint8_t c, uint8_t m, uint8_t y, uint8_t k,
                             bool adobe_marker = true);
// FF D8, an APP0 and a Huffman-table segment, then a frame header with the
// given marker, size and component count, then FF D9. No picture data.
std::string jpeg_frame_only(uint8_t marker, uint16_t width, uint16_t height, uint8_t components = 3);
