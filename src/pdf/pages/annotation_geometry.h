#pragma once
// Moving a page's annotations along with its content when the content is
// transformed (resizing a page scales and centres it), at the object level.

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/matrix.h"

// Maps the geometry of every annotation in the page's "/Annots" (each one
// once, however often it is listed) through matrix, a uniform scale with a
// move: "/Rect" becomes the box around its mapped corners, the points of
// "/QuadPoints", "/InkList", "/Vertices", "/L" and "/CL" are mapped and the
// insets of "/RD" scaled. Appearance streams are drawn into the rectangle,
// so they follow. Entries that do not hold numbers where points belong are
// left as they are. Throws qpdf's exceptions (callers run it inside
// object_layer_call).
void transform_page_annotations(QPDFObjectHandle page, const AffineMatrix& matrix);
