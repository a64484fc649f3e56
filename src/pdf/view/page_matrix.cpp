/*
 * Recovers the page-to-view matrix by sending three points through PDFium's conversion, and maps
 * rectangles with it. Rotation and page box need no handling of their own here, because PDFium has
 * already applied them to the converted points.
 */
#include "pdf/view/page_matrix.h"

#include <algorithm>

#include "lib/rounding.h"

PageMatrix page_view_matrix(const PdfiumApi& api, FPDF_PAGE page) {
  const float width = api.FPDF_GetPageWidthF(page);
  const float height = api.FPDF_GetPageHeightF(page);
  // Device coordinates are whole numbers, so the page is scaled up to keep fractions: a width of
  // 612 points becomes 39168 units.
  const int size_x = round_to_i32(static_cast<double>(width) * 64);
  const int size_y = round_to_i32(static_cast<double>(height) * 64);

  float points[3][2];
  const double page_points[3][2] = {{0, 0}, {100, 0}, {0, 100}};
  for (int i = 0; i < 3; ++i) {
    int device_x = 0;
    int device_y = 0;
    if (!api.FPDF_PageToDevice(page, 0, 0, size_x, size_y, 0, page_points[i][0], page_points[i][1],
                               &device_x, &device_y)) {
      return PageMatrix{1, 0, 0, -1, 0, height};
    }
    points[i][0] = static_cast<float>(device_x) / 64.0f;
    points[i][1] = static_cast<float>(device_y) / 64.0f;
  }
  // The origin gives e and f, and the shift over 100 points along each axis gives the other four.
  // On an unrotated 612 by 792 page with its box at the origin, (0, 0) lands on (0, 792) and (0,
  // 100) on (0, 692), so d = (692 - 792) / 100 = -1.
  return PageMatrix{(points[1][0] - points[0][0]) / 100.0f, (points[1][1] - points[0][1]) / 100.0f,
                    (points[2][0] - points[0][0]) / 100.0f, (points[2][1] - points[0][1]) / 100.0f,
                    points[0][0], points[0][1]};
}

Rect transform_rect(const PageMatrix& m, float left, float bottom, float right, float top) {
  const float xs[4] = {left, right, left, right};
  const float ys[4] = {bottom, bottom, top, top};
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = m.a * xs[i] + m.c * ys[i] + m.e;
    const float y = m.b * xs[i] + m.d * ys[i] + m.f;
    // The first corner seeds the bounds; starting from the zeros would stretch the box to the
    // view's origin.
    if (i == 0) {
      min_x = max_x = x;
      min_y = max_y = y;
    } else {
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  return Rect{min_x, min_y, max_x - min_x, max_y - min_y};
}
