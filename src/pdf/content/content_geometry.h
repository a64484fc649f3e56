#pragma once
// Moving between view space (points, origin at the top left of the page as
// displayed, y downwards) and a page's PDF space (y upwards, in the page's
// visible box and rotation), matrix helpers, and the number format of
// generated content. All pure; safe on any thread.

#include <array>
#include <string>

#include "lib/command_error.h"
#include "lib/rect.h"
#include "pdf/objects/matrix.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/view/page_matrix.h"

struct PointF {
  float x = 0, y = 0;
  bool operator==(const PointF&) const = default;
};

// The page-space point shown at view point (x, y), for the visible box
// (x0, y0, x1, y1) and rotation r: 0 gives (x0 + x, y1 - y), 90 (x0 + y,
// y0 + x), 180 (x1 - x, y0 + y), 270 (x1 - y, y1 - x); any other rotation
// counts as 0.
PointF view_to_page_point(const PageGeometry& geometry, PointF view);

// The page-space vector of a view-space vector: the image of the point minus
// the image of the view origin.
PointF view_to_page_vector(const PageGeometry& geometry, PointF view);

// The matrix that draws text with its baseline origin at view point `view`,
// upright on the displayed page and turned counter-clockwise (as displayed)
// by angle_degrees, one text unit per point.
AffineMatrix text_matrix_at(const PageGeometry& geometry, PointF view, float angle_degrees);

// The inverse, or "INVALID_TRANSFORM" when |a d - b c| is below 1e-9.
Result<AffineMatrix> invert_matrix(const AffineMatrix& m);

// The matrix that applies n first and then m (matrix_concat(n, m)).
AffineMatrix multiply_matrix(const AffineMatrix& m, const AffineMatrix& n);

// The view-space rectangle around an object whose bounds in page space have
// these four corners (in any order), mapped with the page's view matrix.
Rect object_view_bounds(const PageMatrix& view_matrix, const std::array<PointF, 4>& corners);

// Fixed notation with four decimals, rounded from the float's exact value
// (exact ties to even), trailing zeros and point removed, "-0" as "0";
// NaN and infinities as "0". 612.12345f gives "612.1235", 1e-5f "0".
std::string format_content_number(float value);
