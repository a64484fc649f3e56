/*
 * Wraps a finished JPEG in a new image XObject of the document, storing the file's bytes unchanged
 * and describing them in the stream's dictionary from the given frame.
 */
#include "pdf/images/jpeg_xobject.h"

#include <cstring>
#include <memory>

#include <qpdf/Buffer.hh>

QPDFObjectHandle new_jpeg_xobject(QPDF& document, std::span<const uint8_t> jpeg, const JpegFrame& frame,
                                  bool inverted_cmyk) {
  const char* space = frame.components == 1 ? "/DeviceGray" : frame.components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
  QPDFObjectHandle stream = document.newStream();
  auto buffer = std::make_shared<Buffer>(jpeg.size());
  // An empty span may have a null pointer, which memcpy does not accept even for zero bytes.
  if (!jpeg.empty()) std::memcpy(buffer->getBuffer(), jpeg.data(), jpeg.size());
  // Naming the filter declares the data as already JPEG-encoded.
  stream.replaceStreamData(buffer, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(frame.width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(frame.height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  // Each pair 1 0 reverses one component: sample 0 reads as 1.0 and 255 as 0.0. Other component
  // counts ignore the flag.
  if (frame.components == 4 && inverted_cmyk) {
    QPDFObjectHandle decode = QPDFObjectHandle::newArray();
    for (int i = 0; i < 4; ++i) {
      decode.appendItem(QPDFObjectHandle::newInteger(1));
      decode.appendItem(QPDFObjectHandle::newInteger(0));
    }
    dict.replaceKey("/Decode", decode);
  }
  return stream;
}
