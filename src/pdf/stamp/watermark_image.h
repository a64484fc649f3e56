#pragma once
// The image XObject of an image watermark, made once per operation and
// shared by every stamped page. Object-level; callers run it inside
// object_layer_call.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/images/loaded_image.h"

// A new image XObject of the picture. A JPEG keeps its bytes as stored
// ("/DCTDecode"; colour space by component count: 4 CMYK, 1 grey, else RGB)
// and gets a soft mask filled with opacity x 255 when opacity, limited to
// 0..1, is below 1. RGBA pixels become RGB bytes and a soft mask of alpha x
// opacity per pixel, kept only when some pixel is not fully opaque. Mask
// values are rounded half away from zero. The soft mask is added before the
// image.
QPDFObjectHandle watermark_image_xobject(QPDF& qpdf, const LoadedImage& image, float opacity);
