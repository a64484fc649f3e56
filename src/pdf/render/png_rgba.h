#pragma once
// PNG files of 8-bit RGBA pixels, written for speed: every row's filter is
// chosen adaptively and the image data is compressed with zlib's fastest
// single-pass level. No ancillary chunks are written.

#include <cstdint>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// pixels holds width x height x 4 bytes R, G, B, A, rows from the top with
// no gaps. "ENCODE_FAILED" with the encoder's text on failure.
Result<SharedBytes> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
