/*
 * Converts positions and directions from view space, where y grows downward from the displayed
 * page's top left corner, to the page's space, where y grows upward, and does the matrix
 * arithmetic for placing objects. text_matrix_at builds on both conversions; no function keeps
 * state.
 */
#include "pdf/content/content_geometry.h"

#include <algorithm>
#include <cmath>

#include "pdf/objects/pdf_number.h"

PointF view_to_page_point(const PageGeometry& geometry, PointF view) {
  const PdfBox& box = geometry.box;
  switch (geometry.rotation) {
    // View (10, 20) on a box from (0, 0) becomes (20, 10).
    case 90: return {box.x0 + view.y, box.y0 + view.x};
    case 180: return {box.x1 - view.x, box.y0 + view.y};
    case 270: return {box.x1 - view.y, box.y1 - view.x};
    default: return {box.x0 + view.x, box.y1 - view.y};
  }
}

// Directions take the same turn as points but no box offset.
PointF view_to_page_vector(const PageGeometry& geometry, PointF view) {
  switch (geometry.rotation) {
    case 90: return {view.y, view.x};
    case 180: return {-view.x, view.y};
    case 270: return {-view.y, -view.x};
    default: return {view.x, -view.y};
  }
}

AffineMatrix text_matrix_at(const PageGeometry& geometry, PointF view, float angle_degrees) {
  const float radians = angle_degrees * 0.017453292f;
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  // The minus turns the angle counterclockwise as displayed, since view y points down.
  const PointF u = view_to_page_vector(geometry, {c, -s});
  const PointF v = view_to_page_vector(geometry, {-s, -c});
  const PointF o = view_to_page_point(geometry, view);
  return {u.x, u.y, v.x, v.y, o.x, o.y};
}

Result<AffineMatrix> invert_matrix(const AffineMatrix& m) {
  const float det = m.a * m.d - m.b * m.c;
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::fabs(det) >= 1e-9f)) return fail(command_error("INVALID_TRANSFORM"));
  AffineMatrix inverse;
  inverse.a = m.d / det;
  inverse.b = -m.b / det;
  inverse.c = -m.c / det;
  inverse.d = m.a / det;
  // Uses the inverted a to d: scale 2 with shift (10, 20) gives scale 0.5 and shift (-5, -10).
  inverse.e = -(m.e * inverse.a + m.f * inverse.c);
  inverse.f = -(m.e * inverse.b + m.f * inverse.d);
  return inverse;
}

AffineMatrix multiply_matrix(const AffineMatrix& m, const AffineMatrix& n) { return matrix_concat(n, m); }

Rect object_view_bounds(const PageMatrix& view_matrix, const std::array<PointF, 4>& corners) {
  // Starting from a corner, not zero, keeps the origin out of the bounds.
  float left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
  for (const PointF& corner : corners) {
    left = std::min(left, corner.x);
    right = std::max(right, corner.x);
    bottom = std::min(bottom, corner.y);
    top = std::max(top, corner.y);
  }
  return transform_rect(view_matrix, left, bottom, right, top);
}

std::string format_content_number(float value) { return format_pdf_number(value, 4); }
