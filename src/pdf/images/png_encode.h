#pragma once
// The program's one PNG writer (rendered pages, exported pages, the page
// images handed to recognition, pictures of layout exports): PNG files of
// 8-bit RGBA pixels, written for speed: every row's filter is
// chosen adaptively and the image data is compressed with zlib's fastest
// single-pass level. No ancillary chunk is written but, on request, the
// physical resolution (pHYs, in pixels per metre).

#include <cstdint>
#include <optional>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// How rows are filtered: each row's best filter (the smallest file), or the
// "up" filter for every row (several times faster; for images that are
// read back at once, such as the page images of text recognition).
enum class PngFilters { adaptive, up };

// pixels holds width x height x 4 bytes R, G, B, A, rows from the top with
// no gaps. dots_per_inch, when given, is written as pHYs: dpi / 0.0254
// pixels per metre, rounded (300 gives 11811). "ENCODE_FAILED" with the
// encoder's text on failure (a width or height of 0 included).
Result<SharedBytes> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                                    std::optional<uint32_t> dots_per_inch = std::nullopt,
                                    PngFilters filters = PngFilters::adaptive);

// Pixels per metre of a resolution in dots per inch, rounded half away from
// zero and kept within 32 bits.
uint32_t pixels_per_metre(uint32_t dots_per_inch);
