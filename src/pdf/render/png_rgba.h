#pragma once
// PNG files of 8-bit RGBA pixels, written for speed: every row's filter is
// chosen adaptively and the image data is compressed with zlib's fastest
// single-pass level. The only ancillary chunk is "pHYs", when a resolution
// is given.

#include <cstdint>
#include <optional>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// pixels holds width x height x 4 bytes R, G, B, A, rows from the top with
// no gaps. With a resolution in dots per inch the file carries "pHYs" of
// round(dpi / 0.0254) pixels per metre on both axes (unit metre), limited to
// the unsigned 32-bit range. "ENCODE_FAILED" with the encoder's text on
// failure.
Result<SharedBytes> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                                    std::optional<double> dpi = std::nullopt);

// Pixels per metre for a resolution in dots per inch, rounded, saturating at
// 0 and 2^32 - 1 (NaN gives 0).
uint32_t pixels_per_metre(double dpi);
