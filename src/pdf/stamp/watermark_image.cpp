#include "pdf/stamp/watermark_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <qpdf/Buffer.hh>

#include "pdf/stamp/stamp_streams.h"

namespace {

uint8_t mask_byte(float value) { return static_cast<uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)); }

QPDFObjectHandle image_dict_stream(QPDF& qpdf, const LoadedImage& image, const char* color_space) {
  QPDFObjectHandle stream = qpdf.newStream();
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(color_space));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  return stream;
}

QPDFObjectHandle soft_mask(QPDF& qpdf, const LoadedImage& image, const std::vector<uint8_t>& mask) {
  QPDFObjectHandle stream = image_dict_stream(qpdf, image, "/DeviceGray");
  set_stamp_stream_data(stream, mask);
  return stream;
}

const char* jpeg_color_space(uint8_t components) {
  if (components == 4) return "/DeviceCMYK";
  if (components == 1) return "/DeviceGray";
  return "/DeviceRGB";
}

}  // namespace

QPDFObjectHandle watermark_image_xobject(QPDF& qpdf, const LoadedImage& image, float opacity) {
  const float limited = std::clamp(opacity, 0.0f, 1.0f);
  const size_t pixels = static_cast<size_t>(image.width) * image.height;

  if (const auto* jpeg = std::get_if<JpegFile>(&image.content)) {
    std::optional<QPDFObjectHandle> mask;
    if (limited < 1) mask = soft_mask(qpdf, image, std::vector<uint8_t>(pixels, mask_byte(limited * 255)));
    QPDFObjectHandle stream = image_dict_stream(qpdf, image, jpeg_color_space(jpeg->components));
    auto buffer = std::make_shared<Buffer>(jpeg->bytes.size());
    if (!jpeg->bytes.empty()) std::memcpy(buffer->getBuffer(), jpeg->bytes.data(), jpeg->bytes.size());
    stream.replaceStreamData(buffer, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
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
    translucent |= alpha[i] != 255;
  }
  std::optional<QPDFObjectHandle> mask;
  if (translucent) mask = soft_mask(qpdf, image, alpha);
  QPDFObjectHandle stream = image_dict_stream(qpdf, image, "/DeviceRGB");
  set_stamp_stream_data(stream, rgb);
  if (mask) stream.getDict().replaceKey("/SMask", *mask);
  return stream;
}
