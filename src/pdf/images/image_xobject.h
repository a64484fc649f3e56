#pragma once
// New image XObjects at the object level: the dictionary every picture the
// program stores shares, and JPEG files stored as they are (/DCTDecode
// around the file's own bytes).

#include <cstdint>
#include <span>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/images/jpeg_frame.h"

// A direct dictionary of those keys, for streams made elsewhere.
QPDFObjectHandle image_xobject_dict(uint32_t width, uint32_t height, const char* color_space);

// A new stream object of document, referenced by nothing yet and without
// data: /Type /XObject, /Subtype /Image, /Width, /Height, /ColorSpace (a
// name such as "/DeviceRGB") and /BitsPerComponent 8.
QPDFObjectHandle new_image_xobject(QPDF& document, uint32_t width, uint32_t height, const char* color_space);

// A new stream object of document, referenced by nothing yet: /Type
// /XObject, /Subtype /Image, the frame's /Width and /Height,
// /BitsPerComponent 8, and the colour space and /Decode that jpeg_color
// gives the frame. The bytes are copied; the frame is the caller's reading
// of them (find_jpeg_frame).
QPDFObjectHandle new_jpeg_xobject(QPDF& document, std::span<const uint8_t> jpeg, const JpegFrame& frame);
