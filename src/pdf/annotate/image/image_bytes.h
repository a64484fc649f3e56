#pragma once
// The pixel size of an image the user places as a stamp or keeps as a
// signature, read from its header without decoding the picture.

#include <cstdint>
#include <span>

#include "lib/command_error.h"
#include "pdf/images/decoded_pixels.h"
#include "pdf/images/jpeg_frame.h"

// A JPEG's frame header found by walking its markers from offset 2.
// "IMAGE_UNSUPPORTED" when the data does not start FF D8; "IMAGE_INVALID"
// when no start-of-frame comes before the end, when one is cut short, or
// when it gives a width or height of 0.
Result<JpegFrame> jpeg_info(std::span<const uint8_t> data);

// Data beginning with the PNG signature (and longer than 3 bytes) is read as
// a PNG header ("IMAGE_INVALID" with the decoder's text when it does not
// read); anything else as a JPEG (jpeg_info).
Result<ImageSize> read_image_bytes(std::span<const uint8_t> data);
