/*
 * Builds image XObjects in layers: a dictionary with the common keys, a stream carrying those
 * keys, and a JPEG stream that adds the file's bytes and, for inverted samples, a "/Decode" array.
 * The caller must still attach the stream to something in the document.
 */
#include "pdf/images/image_xobject.h"

#include <cstring>
#include <memory>
#include <string>

#include <qpdf/Buffer.hh>

#include "pdf/images/jpeg_color.h"

QPDFObjectHandle image_xobject_dict(uint32_t width, uint32_t height, const char* color_space) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(color_space));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  return dict;
}

QPDFObjectHandle new_image_xobject(QPDF& document, uint32_t width, uint32_t height, const char* color_space) {
  QPDFObjectHandle stream = document.newStream();
  // This handle refers to the stream's own dictionary, so keys set through it land in the stream.
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle keys = image_xobject_dict(width, height, color_space);
  for (const auto& [key, value] : keys.ditems()) dict.replaceKey(key, value);
  return stream;
}

QPDFObjectHandle new_jpeg_xobject(QPDF& document, std::span<const uint8_t> jpeg, const JpegFrame& frame) {
  // jpeg_color_space gives the name without the slash that newName needs.
  const std::string space = "/" + std::string(jpeg_color_space(frame));
  QPDFObjectHandle stream = new_image_xobject(document, frame.width, frame.height, space.c_str());
  auto buffer = std::make_shared<Buffer>(jpeg.size());
  if (!jpeg.empty()) std::memcpy(buffer->getBuffer(), jpeg.data(), jpeg.size());
  stream.replaceStreamData(buffer, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
  if (jpeg_samples_inverted(frame)) {
    QPDFObjectHandle decode = QPDFObjectHandle::newArray();
    // Gives [1 0 1 0 1 0 1 0], one pair for each of four components. Each pair turns the range
    // around: sample 0 reads as 1 and 255 as 0.
    for (int i = 0; i < 4; ++i) {
      decode.appendItem(QPDFObjectHandle::newInteger(1));
      decode.appendItem(QPDFObjectHandle::newInteger(0));
    }
    stream.getDict().replaceKey("/Decode", decode);
  }
  return stream;
}
