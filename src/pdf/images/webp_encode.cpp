/*
 * Encodes page pixels as a lossless WebP file in memory with libwebp. The pixels are imported into
 * a WebPPicture, WebPEncode passes the compressed bytes to a memory writer, and the result is
 * copied out of that writer. Encoding holds both libwebp objects, so every return after its
 * construction frees them.
 */
#include "pdf/images/webp_encode.h"

#include <webp/encode.h>

#include <string>

namespace {

std::string encoder_text(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory for the bitstream";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "bad image dimension";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "file too big";
    case VP8_ENC_ERROR_USER_ABORT: return "user abort";
    default: return "WebP encoding failed";
  }
}

// Owns the picture and the memory writer's buffer.
struct Encoding {
  // Zeroed from the start, so the destructor can free it even when WebPPictureInit fails.
  WebPPicture picture{};
  WebPMemoryWriter writer{};
  Encoding() { WebPMemoryWriterInit(&writer); }
  ~Encoding() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
  }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
};

}  // namespace

Result<Bytes> encode_webp_lossless_rgb(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  // The limit on the sides also keeps the row length passed to the import within an int: 16,383 x
  // 4 is 65,532 bytes.
  if (width == 0 || height == 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION ||
      pixels.size() != static_cast<size_t>(width) * height * 4) {
    return fail(error_with_message("ENCODE_FAILED", "pixel buffer does not match the image size"));
  }
  WebPConfig config;
  // Level 1 of the lossless presets 0 to 9 lies near the fast end, trading file size for speed.
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 1)) {
    return fail(error_with_message("ENCODE_FAILED", "WebP encoder version mismatch"));
  }
  Encoding encoding;
  if (!WebPPictureInit(&encoding.picture)) {
    return fail(error_with_message("ENCODE_FAILED", "WebP encoder version mismatch"));
  }
  WebPPicture& picture = encoding.picture;
  // Must be set before the import: it makes libwebp fill the ARGB samples that lossless coding
  // works from, where 0 would convert the pixels to YUV and lose colour precision.
  picture.use_argb = 1;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  // RGBX: every pixel's fourth byte is ignored and the picture is opaque, so
  // the encoder marks the image as without alpha and writes no VP8X chunk.
  if (!WebPPictureImportRGBX(&picture, pixels.data(), static_cast<int>(width * 4))) {
    return fail(error_with_message("ENCODE_FAILED", encoder_text(picture.error_code)));
  }
  // WebPEncode delivers the file in pieces; WebPMemoryWrite appends each to the writer that
  // custom_ptr points to.
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &encoding.writer;
  if (!WebPEncode(&config, &picture)) {
    return fail(error_with_message("ENCODE_FAILED", encoder_text(picture.error_code)));
  }
  // Copied because the writer's buffer is freed when encoding goes out of scope; the returned
  // bytes are built before that.
  return Bytes(encoding.writer.mem, encoding.writer.mem + encoding.writer.size);
}
