#include "pdf/text/baseline_frame.h"

#include <cmath>

BaselineTurn baseline_turn(float dx, float dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return 0;
  if (std::abs(dx) >= std::abs(dy)) return dx > 0 ? 0 : 2;
  return dy > 0 ? 1 : 3;
}

// Turning the view back by one quarter turn maps (x, y) to (y, -x): a
// baseline running downwards then runs rightwards.
Rect upright_box(const Rect& box, BaselineTurn turn) {
  switch (turn % 4) {
    case 1:
      return {box.y, -(box.x + box.w), box.h, box.w};
    case 2:
      return {-(box.x + box.w), -(box.y + box.h), box.w, box.h};
    case 3:
      return {-(box.y + box.h), box.x, box.h, box.w};
    default:
      return box;
  }
}

Rect view_box(const Rect& upright, BaselineTurn turn) {
  return upright_box(upright, static_cast<BaselineTurn>((4 - turn % 4) % 4));
}
