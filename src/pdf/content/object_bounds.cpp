#include "pdf/content/object_bounds.h"

#include <cmath>

#include "pdf/content/content_geometry.h"
#include "pdf/content/text_object_info.h"

namespace {

// Parts of the font size a text with no measured height reaches above and
// below its baseline.
constexpr float kAboveBaseline = 0.8f;
constexpr float kBelowBaseline = 0.2f;
// A side shorter than this part of the font size counts as none.
constexpr float kNoExtent = 0.01f;

PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
PointF operator-(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
PointF operator*(PointF a, float k) { return {a.x * k, a.y * k}; }
float length(PointF v) { return std::hypot(v.x, v.y); }

// The quadrilateral PDFium gives a text object (lower left, lower right,
// upper right, upper left) comes from its glyphs' boxes, which a font
// without metrics leaves empty (a CID font PDFium finds no glyphs for): it
// then runs along the baseline from the first glyph's origin to the last
// one's. Such a text gets the height of its font size and, for its last
// glyph, one font size more of width (a CID font's default advance), so
// that it still has a box to point at.
std::array<PointF, 4> with_drawn_extent(const PdfiumApi& api, FPDF_PAGEOBJECT text,
                                        const std::array<PointF, 4>& quad) {
  FS_MATRIX m{};
  const float size = text_object_font_size(api, text);
  if (!(size > 0) || !api.FPDFPageObj_GetMatrix(text, &m)) return quad;
  const PointF up = PointF{m.c, m.d} * size;         // one font size up the text
  const PointF along = PointF{m.a, m.b} * size;      // one font size along it
  if (!(length(up) > 0) || !(length(along) > 0)) return quad;  // drawn flat
  const PointF width = quad[1] - quad[0];
  const PointF height = quad[3] - quad[0];
  const bool flat = length(height) < kNoExtent * length(up);
  const bool narrow = length(width) < kNoExtent * length(along);
  if (!flat && !narrow) return quad;
  const PointF lower_left = flat ? quad[0] - up * kBelowBaseline : quad[0];
  const PointF side = flat ? width + along : narrow ? along : width;
  const PointF rise = flat ? up * (kAboveBaseline + kBelowBaseline) : height;
  return {lower_left, lower_left + side, lower_left + side + rise, lower_left + rise};
}

}  // namespace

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
    if (type == kFpdfPageObjText) corners = with_drawn_extent(api, object, corners);
  } else {
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) {
      return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not give the bounds of the page object"));
    }
    corners = {PointF{left, bottom}, PointF{right, bottom}, PointF{right, top}, PointF{left, top}};
  }
  return object_view_bounds(view_matrix, corners);
}
