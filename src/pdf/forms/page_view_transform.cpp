/*
 * Builds the matrix from a page's user space to a view with its origin at the top left, and the
 * inverse of such a matrix. Crop and rotation are folded into one matrix of determinant -1, or 1
 * for a page that is no dictionary.
 */
#include "pdf/forms/page_view_transform.h"

#include <algorithm>

#include "pdf/objects/object_readers.h"

PageMatrix page_view_transform(QPDFObjectHandle page) {
  if (!page.isDictionary()) return {1, 0, 0, 1, 0, 0};
  PdfBox box = inherited_box(page, "/MediaBox").value_or(PdfBox{0, 0, 612, 792});
  if (auto crop = inherited_box(page, "/CropBox")) {
    // A crop box that misses the media box gives a cut of no positive width or height, and the
    // media box stays.
    const PdfBox cut{std::max(crop->x0, box.x0), std::max(crop->y0, box.y0), std::min(crop->x1, box.x1),
                     std::min(crop->y1, box.y1)};
    if (cut.x1 > cut.x0 && cut.y1 > cut.y0) box = cut;
  }
  int64_t rotation = 0;
  if (auto rotate = inherited_value(page, "/Rotate"); rotate && rotate->isInteger()) {
    // The remainder keeps the sign in C++, so -90 stays -90 here and becomes 270 below; 450
    // becomes 90.
    rotation = rotate->getIntValue() % 360;
    if (rotation < 0) rotation += 360;
  }
  switch (rotation) {
    // A point (x, y) goes to (y - y0, x - x0), so the box's lower left corner lands on the view
    // origin.
    case 90: return {0, 1, 1, 0, -box.y0, -box.x0};
    case 180: return {-1, 0, 0, 1, box.x1, -box.y0};
    case 270: return {0, -1, -1, 0, box.y1, box.x1};
    default: return {1, 0, 0, -1, -box.x0, box.y1};
  }
}

AffineMatrix view_to_pdf_matrix(const PageMatrix& m) {
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  if (std::abs(det) < 1e-9) return {};
  const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  const double e = -(a * m.e + c * m.f), f = -(b * m.e + d * m.f);
  return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
          static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)};
}
