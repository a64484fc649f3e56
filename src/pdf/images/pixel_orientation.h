#pragma once
// The eight ways a picture can stand (four quarter turns, each also
// mirrored), and 4-byte pixels (any channel order) turned and mirrored
// into one of them: a picture as a page draws it, a scan lying on its side
// turned upright. Pure; any thread.

#include <cstdint>
#include <span>

#include "lib/bytes.h"

// The picture mirrored left to right first when mirrored, then turned
// clockwise quarter_turns times (0 to 3; taken modulo 4).
struct PixelOrientation {
  uint8_t quarter_turns = 0;
  bool mirrored = false;
  bool operator==(const PixelOrientation&) const = default;
};

// True when the orientation swaps width and height (an odd number of turns).
bool swaps_sides(PixelOrientation orientation);

// The orientation that carries a picture's rightward axis nearest to the
// direction (right_x, right_y) and its downward axis nearest to (down_x,
// down_y), both in a space whose y grows downwards (lengths do not matter).
// A skewed or freely rotated picture gets the nearest of the eight; exact
// ties go to the unmirrored one with the fewest turns.
PixelOrientation nearest_orientation(float right_x, float right_y, float down_x, float down_y);

// pixels: width x height pixels of 4 bytes, rows from the top. Gives the
// oriented pixels, height x width of them when swaps_sides; empty when
// pixels is shorter than width x height x 4 bytes.
Bytes orient_pixels(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, PixelOrientation orientation);
