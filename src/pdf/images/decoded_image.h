#pragma once
// The samples of one image XObject, as decode_image reads them and
// encode_image_stream writes them back.

#include <cstdint>
#include <optional>

#include "lib/bytes.h"

struct DecodedImage {
  // Rows from the top of the image, pixels left to right, the components of
  // a pixel one after the other. 16-bit samples are big-endian; 1, 2 and
  // 4-bit samples are packed from the most significant bit down; every row
  // starts on a byte boundary (image_row_bytes). Bytes beyond height rows
  // are ignored.
  Bytes samples;
  uint64_t width = 0;
  uint64_t height = 0;
  // Colour components per pixel (1 for a stencil mask).
  uint64_t components = 0;
  // The samples came from the JPEG decoder.
  bool from_jpeg = false;
  // A stencil mask ("/ImageMask" true).
  bool image_mask = false;
  // Bits per component: 1, 2, 4, 8 or 16.
  uint8_t bits = 8;
};

// ceil(width x components x bits / 8): the bytes of one row; none when it
// does not fit in 64 bits.
inline std::optional<uint64_t> image_row_bytes(uint64_t width, uint64_t components, uint64_t bits) {
  uint64_t samples = 0;
  uint64_t row_bits = 0;
  if (__builtin_mul_overflow(width, components, &samples) || __builtin_mul_overflow(samples, bits, &row_bits)) {
    return std::nullopt;
  }
  return row_bits / 8 + (row_bits % 8 != 0 ? 1 : 0);
}

// height rows of image_row_bytes; none when that does not fit in 64 bits.
inline std::optional<uint64_t> image_sample_bytes(uint64_t width, uint64_t height, uint64_t components,
                                                  uint64_t bits) {
  const auto row = image_row_bytes(width, components, bits);
  uint64_t all = 0;
  if (!row || __builtin_mul_overflow(*row, height, &all)) return std::nullopt;
  return all;
}
