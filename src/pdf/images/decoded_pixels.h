#pragma once
// Pictures decoded from PNG and WebP files: 8-bit samples, tightly packed
// rows from the top, with the channel count the file's colour model needs.

#include <cstdint>
#include <span>
#include <vector>

#include "lib/command_error.h"
#include "pdf/images/image_limits.h"

struct DecodedPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  // 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA.
  uint8_t channels = 0;
  // width x height x channels bytes.
  std::vector<uint8_t> samples;
};

// A PNG file, with palettes, low bit depths and transparency chunks expanded
// and 16-bit samples cut to 8 bits; the first frame only. The chunks the
// decoder keeps may take kPngDecoderMemoryLimit bytes.
// Errors: "UNSUPPORTED_IMAGE" with the decoder's text when the header or the
// picture does not decode; "IMAGE_TOO_LARGE" when width x height is above
// max_pixels, or the decoded samples would take more than max_bytes, found
// from the header before the picture is allocated.
Result<DecodedPixels> decode_png(std::span<const uint8_t> file, uint64_t max_pixels = kMaxImagePixels,
                                 uint64_t max_bytes = UINT64_MAX);

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size a PNG file's header gives, from the chunks before the picture
// (read with the same memory limit, nothing expanded or decoded).
// Errors: "IMAGE_INVALID" with the decoder's text.
Result<ImageSize> read_png_size(std::span<const uint8_t> file);

// A WebP file as RGB, or RGBA when it has alpha.
// Errors: "UNSUPPORTED_IMAGE" with the decoder's text; "IMAGE_TOO_LARGE"
// when width x height is above max_pixels or the decoded samples would take
// more than max_bytes (both checked from the header, before decoding).
Result<DecodedPixels> decode_webp(std::span<const uint8_t> file, uint64_t max_pixels = kMaxImagePixels,
                                  uint64_t max_bytes = UINT64_MAX);
