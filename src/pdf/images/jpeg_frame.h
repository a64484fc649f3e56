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

// What a JPEG file placed as a whole page needs: its frame and its EXIF
// orientation.
struct JpegHeader {
  JpegFrame frame;
  // EXIF orientation 1 to 8; 1 without a usable Orientation tag.
  uint8_t orientation = 1;
};

// A strict walk of the segments from offset 2 up to the first frame header:
// a segment length below 2, a segment running past the end, a frame header
// shorter than 6 bytes, with a width or height of 0 or a component count
// other than 1, 3 or 4, and a file without a frame header are
// "UNSUPPORTED_IMAGE". The EXIF orientation is read from the first image
// file directory of an "Exif" APP1 segment (at most its first 256 entries).
Result<JpegHeader> read_jpeg_header(std::span<const uint8_t> file);
