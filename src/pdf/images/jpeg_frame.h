#pragma once
// The size of a JPEG picture from its frame header, without decoding it.

#include <cstdint>
#include <span>

#include "lib/command_error.h"

struct JpegFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  // As the frame header says (1 gray, 3 colour, 4 CMYK; any value is kept).
  uint8_t components = 0;
};

// Walks the markers from offset 2 to the first start-of-frame header (any of
// the baseline, extended, progressive, lossless, hierarchical or arithmetic
// kinds). Errors: "UNSUPPORTED_IMAGE" when there is none, or when it gives a
// width or height of 0.
Result<JpegFrame> find_jpeg_frame(std::span<const uint8_t> file);
