/*
 * Turns a loaded picture into an image XObject with the watermark's opacity worked into a soft
 * mask. JPEG bytes are passed on undecoded, so their mask holds one value throughout, while RGBA
 * pixels are split into a colour stream and a mask of their own alpha.
 */
#include "pdf/stamp/watermark_image.h"

#include <algorithm>
#include <cmath>

#include "pdf/images/image_xobject.h"
#include "pdf/stamp/stamp_streams.h"

namespace {

// Clamping before the cast keeps the value within a byte; opacity 0.25 gives 63.75 and so 64.
uint8_t mask_byte(float value) { return static_cast<uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)); }

QPDFObjectHandle image_dict_stream(QPDF& qpdf, const LoadedImage& image, const char* color_space) {
  return new_image_xobject(qpdf, image.width, image.height, color_space);
}

QPDFObjectHandle soft_mask(QPDF& qpdf, const LoadedImage& image, const std::vector<uint8_t>& mask) {
  QPDFObjectHandle stream = image_dict_stream(qpdf, image, "/DeviceGray");
  set_stamp_stream_data(stream, mask);
  return stream;
}

}  // namespace

QPDFObjectHandle watermark_image_xobject(QPDF& qpdf, const LoadedImage& image, float opacity) {
  const float limited = std::clamp(opacity, 0.0f, 1.0f);
  // The cast comes first so that the product is computed as size_t and not in a narrower type.
  const size_t pixels = static_cast<size_t>(image.width) * image.height;

  if (const auto* jpeg = std::get_if<JpegFile>(&image.content)) {
    std::optional<QPDFObjectHandle> mask;
    if (limited < 1) mask = soft_mask(qpdf, image, std::vector<uint8_t>(pixels, mask_byte(limited * 255)));
    QPDFObjectHandle stream =
        new_jpeg_xobject(qpdf, jpeg->bytes, JpegFrame{image.width, image.height, jpeg->components});
    if (mask) stream.getDict().replaceKey("/SMask", *mask);
    return stream;
  }

  const auto& rgba = std::get<RgbaPixels>(image.content).pixels;
  std::vector<uint8_t> rgb(pixels * 3);
  std::vector<uint8_t> alpha(pixels);
  bool translucent = false;
  for (size_t i = 0; i < pixels; ++i) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
    alpha[i] = mask_byte(rgba[i * 4 + 3] * limited);
    // Judged on the rounded byte: alpha 255 at opacity 0.999 is 254.745, rounds to 255 and still
    // counts as opaque.
    translucent |= alpha[i] != 255;
  }
  std::optional<QPDFObjectHandle> mask;
  if (translucent) mask = soft_mask(qpdf, image, alpha);
  QPDFObjectHandle stream = image_dict_stream(qpdf, image, "/DeviceRGB");
  set_stamp_stream_data(stream, rgb);
  if (mask) stream.getDict().replaceKey("/SMask", *mask);
  return stream;
}
