/*
 * Builds the scaling move in view space, then carries it into page space by way of the view matrix
 * and its inverse.
 */
#include "pdf/content/object_moves.h"

#include "pdf/content/content_geometry.h"

Result<AffineMatrix> move_transform(const AffineMatrix& view, const Rect& bounds, const InRect& target,
                                    bool keep_proportions) {
  if (!(bounds.w > 0) || !(bounds.h > 0)) return fail(command_error("INVALID_RECT"));
  auto to_page = invert_matrix(view);
  if (!to_page) return fail(std::move(to_page.error()));
  float sx = target.w / bounds.w;
  float sy = target.h / bounds.h;
  if (keep_proportions) {
    const float m = sy < sx ? sy : sx;  // sx when the comparison is undecided
    sx = m;
    sy = m;
  }
  // With bounds.x 10, sx 2 and target.x 50 the offset is 30, so 10 lands on 50.
  const AffineMatrix s{sx, 0, 0, sy, target.x - bounds.x * sx, target.y - bounds.y * sy};
  return multiply_matrix(*to_page, multiply_matrix(s, view));
}
