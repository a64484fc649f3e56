#pragma once
// The page-to-view transform of forms and annotations, computed from the
// page dictionary alone (inherited /MediaBox, /CropBox and /Rotate), so that
// object-level code can place widgets and annotations in view space without
// loading the page in PDFium.

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/matrix.h"
#include "pdf/view/page_matrix.h"

// The transform of the page as displayed: origin at the top left, y growing
// downwards, one unit per point, no clipping. /MediaBox (default 0 0 612
// 792) narrowed to an overlapping /CropBox; /Rotate counts only when it is
// an integer, taken into 0..359, and a value that is not a multiple of 90
// counts as 0. A page that is not a dictionary gives the identity.
PageMatrix page_view_transform(QPDFObjectHandle page);

// The inverse, from view space back to the page's user space.
AffineMatrix view_to_pdf_matrix(const PageMatrix& transform);
