#include "pdf/content/object_bounds.h"

#include "pdf/content/content_geometry.h"

Result<Rect> page_object_view_bounds(const PdfiumApi& api, FPDF_PAGEOBJECT object, const PageMatrix& view_matrix) {
  const int type = api.FPDFPageObj_GetType(object);
  std::array<PointF, 4> corners;
  if (type == kFpdfPageObjText || type == kFpdfPageObjImage) {
    FS_QUADPOINTSF quad{};
    if (!api.FPDFPageObj_GetRotatedBounds(object, &quad)) {
      return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not give the bounds of the page object"));
    }
    corners = {PointF{quad.x1, quad.y1}, PointF{quad.x2, quad.y2}, PointF{quad.x3, quad.y3},
               PointF{quad.x4, quad.y4}};
  } else {
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) {
      return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not give the bounds of the page object"));
    }
    corners = {PointF{left, bottom}, PointF{right, bottom}, PointF{right, top}, PointF{left, top}};
  }
  return object_view_bounds(view_matrix, corners);
}
