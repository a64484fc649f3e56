#pragma once
// The page-space transform that moves an object's displayed bounds into a
// target rectangle. Pure.

#include "lib/command_error.h"
#include "lib/rect.h"
#include "pdf/content/content_inputs.h"
#include "pdf/objects/matrix.h"

// With V the page's view matrix and B the object's bounds in view space:
// scale factors target.w / B.w and target.h / B.h (both their minimum when
// keep_proportions), the view-space map S taking B's top-left corner to the
// target's and scaling about it, and the page-space transform V^-1 . S . V.
// "INVALID_RECT" when B has no width or height, "INVALID_TRANSFORM" when V
// cannot be inverted.
Result<AffineMatrix> move_transform(const AffineMatrix& view, const Rect& bounds, const InRect& target,
                                    bool keep_proportions);
