/*
 * Decodes a WebP file into tightly packed 8-bit RGB or RGBA samples with libwebp. The header is
 * read first and its size held against the caller's limits, so that no sample memory is allocated
 * for an image that exceeds them. Exceeded limits give "IMAGE_TOO_LARGE", the other failures
 * "UNSUPPORTED_IMAGE".
 */
#include <webp/decode.h>

#include <string>

#include "pdf/images/decoded_pixels.h"

namespace {

std::string status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    default: return "WebP decoding failed";
  }
}

}  // namespace

Result<DecodedPixels> decode_webp(std::span<const uint8_t> file, uint64_t max_pixels, uint64_t max_bytes) {
  WebPBitstreamFeatures features{};
  // Reads the header without decoding the image data, so damage further on shows only when the
  // decoding call below returns null.
  const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
  if (status != VP8_STATUS_OK) return fail(error_with_message("UNSUPPORTED_IMAGE", status_text(status)));
  if (features.width <= 0 || features.height <= 0) {
    return fail(error_with_message("UNSUPPORTED_IMAGE", "WebP image without pixels"));
  }
  const auto width = static_cast<uint32_t>(features.width);
  const auto height = static_cast<uint32_t>(features.height);
  // Both sides come from positive ints, so the 64-bit product cannot wrap.
  if (uint64_t{width} * height > max_pixels) return fail(command_error("IMAGE_TOO_LARGE"));

  DecodedPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.channels = features.has_alpha ? 4 : 3;
  const uint64_t stride = uint64_t{width} * pixels.channels;
  // libwebp takes the stride as an int; this check makes the casts below lossless and keeps stride
  // * height within 64 bits.
  if (stride > INT32_MAX) return fail(error_with_message("UNSUPPORTED_IMAGE", "WebP row too long"));
  if (stride * height > max_bytes) return fail(command_error("IMAGE_TOO_LARGE"));
  // An opaque image of 100 x 50 has a stride of 300 and takes 15,000 bytes; with alpha, 400 and
  // 20,000.
  pixels.samples.assign(static_cast<size_t>(stride * height), 0);
  // has_alpha picks the decoder here as it picked the channel count above; the two must agree, or
  // the rows would not fit the stride.
  const uint8_t* decoded =
      features.has_alpha
          ? WebPDecodeRGBAInto(file.data(), file.size(), pixels.samples.data(), pixels.samples.size(),
                               static_cast<int>(stride))
          : WebPDecodeRGBInto(file.data(), file.size(), pixels.samples.data(), pixels.samples.size(),
                              static_cast<int>(stride));
  if (!decoded) return fail(error_with_message("UNSUPPORTED_IMAGE", "WebP decoding failed"));
  return pixels;
}
