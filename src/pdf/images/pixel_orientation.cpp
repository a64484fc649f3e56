/*
 * Finds which of eight orientations fits a pair of axes best, and rearranges 4-byte pixels into a
 * given one. The search turns a pair of test axes step by step and scores each against the wanted
 * directions. The rearranging goes through the output and works back to the source pixel, so each
 * output pixel is written exactly once.
 */
#include "pdf/images/pixel_orientation.h"

#include <cmath>
#include <cstring>

namespace {

struct Direction {
  float x = 0;
  float y = 0;
};

// One clockwise quarter turn where y grows downwards: right becomes down.
Direction turned_clockwise(Direction d) { return {-d.y, d.x}; }

Direction unit(float x, float y) {
  const float length = std::hypot(x, y);
  // Written as a negation so that NaN is caught too. The zero direction adds nothing to any score,
  // which leaves the choice to the other axis.
  if (!(length > 0) || !std::isfinite(length)) return {};
  return {x / length, y / length};
}

float dot(Direction a, Direction b) { return a.x * b.x + a.y * b.y; }

}  // namespace

bool swaps_sides(PixelOrientation orientation) { return (orientation.quarter_turns & 1) != 0; }

PixelOrientation nearest_orientation(float right_x, float right_y, float down_x, float down_y) {
  const Direction right = unit(right_x, right_y);
  const Direction down = unit(down_x, down_y);
  PixelOrientation best;
  float best_score = -INFINITY;
  for (bool mirrored : {false, true}) {
    Direction to_right{mirrored ? -1.0f : 1.0f, 0};
    Direction to_down{0, 1};
    for (uint8_t turns = 0; turns < 4; ++turns) {
      // The sum of two cosines, 2 for a perfect fit. Right (0, 1) with down (-1, 0) reaches 2
      // after one unmirrored turn.
      const float score = dot(right, to_right) + dot(down, to_down);
      // Strictly greater, so that a tie keeps the earlier candidate: unmirrored before mirrored,
      // fewer turns first.
      if (score > best_score) {
        best_score = score;
        best = {turns, mirrored};
      }
      to_right = turned_clockwise(to_right);
      to_down = turned_clockwise(to_down);
    }
  }
  return best;
}

Bytes orient_pixels(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, PixelOrientation orientation) {
  const size_t count = static_cast<size_t>(width) * height;
  // Dividing the size avoids a count * 4 that might overflow; once this test passes, that product
  // fits.
  if (pixels.size() / 4 < count) return {};
  const uint8_t turns = orientation.quarter_turns & 3;
  const bool swapped = swaps_sides(orientation);
  const uint32_t out_width = swapped ? height : width;
  const uint32_t out_height = swapped ? width : height;
  Bytes out(count * 4);
  for (uint32_t y = 0; y < out_height; ++y) {
    for (uint32_t x = 0; x < out_width; ++x) {
      // Where this pixel was in the mirrored picture before its turns.
      uint32_t sx = x, sy = y;
      // With a 3 x 2 source and one turn, output (1, 0) comes from source (0, 0): the top left
      // corner lands at the top right.
      switch (turns) {
        case 1: sx = y, sy = height - 1 - x; break;
        case 2: sx = width - 1 - x, sy = height - 1 - y; break;
        case 3: sx = width - 1 - y, sy = x; break;
        default: break;
      }
      // The mirroring came first, so going backwards it is undone last, across the source's own
      // width.
      if (orientation.mirrored) sx = width - 1 - sx;
      std::memcpy(out.data() + (static_cast<size_t>(y) * out_width + x) * 4,
                  pixels.data() + (static_cast<size_t>(sy) * width + sx) * 4, 4);
    }
  }
  return out;
}
