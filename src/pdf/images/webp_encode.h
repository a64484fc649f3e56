#pragma once
// Lossless WebP files of page images, with libwebp.

#include <cstdint>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// pixels: width x height x 4 bytes R, G, B, A, rows from the top, no gaps;
// alpha is dropped. A RIFF "WEBP" file with one "VP8L" chunk (no "VP8X")
// whose header marks the image as without alpha. Sides up to 16,383 pixels;
// "ENCODE_FAILED" with the encoder's text.
Result<Bytes> encode_webp_lossless_rgb(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
