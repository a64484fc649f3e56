#pragma once
// Baseline JPEG files of page images, with libjpeg-turbo.

#include <cstdint>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// pixels: width x height x 4 bytes R, G, B, A, rows from the top, no gaps;
// alpha is not used. A JFIF header whose density is dpi dots per inch on
// both axes; quality on the usual 1 to 100 scale; chroma sampled 2 x 2
// (4:2:0) below quality 90 and not subsampled (4:4:4) from 90 on.
// "ENCODE_FAILED" with the encoder's text.
Result<Bytes> encode_jpeg_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                               uint16_t dpi, int quality);
