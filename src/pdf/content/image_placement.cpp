/*
 * Settles the width first, then derives height and centred position from it.
 */
#include "pdf/content/image_placement.h"

InRect default_image_rect(float page_w, float page_h, uint32_t pixel_w, uint32_t pixel_h) {
  const float widest = 0.4f * page_w;
  const float natural = 0.75f * static_cast<float>(pixel_w);
  float w = natural < widest ? natural : widest;  // widest when undecided
  // Negated so that a NaN width also becomes 24.
  if (!(w >= 24.0f)) w = 24.0f;
  // Zero pixel width gives a square instead of dividing by zero.
  const float h = pixel_w > 0 ? w * static_cast<float>(pixel_h) / static_cast<float>(pixel_w) : w;
  return {(page_w - w) * 0.5f, (page_h - h) * 0.5f, w, h};
}
