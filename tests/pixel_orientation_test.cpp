// Pictures turned and mirrored into the eight ways they can stand, and the
// way nearest to where a drawing sends a picture's axes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf/images/pixel_orientation.h"

namespace {

// A 3 x 2 picture whose pixels are numbered 0 to 5 row by row (the number
// in every byte of the pixel).
Bytes numbered_picture() {
  Bytes pixels;
  for (uint8_t n = 0; n < 6; ++n) pixels.insert(pixels.end(), 4, n);
  return pixels;
}

// The numbers row by row, rows separated by "/".
std::string rows(const Bytes& pixels, uint32_t width) {
  std::string out;
  for (size_t i = 0; i < pixels.size() / 4; ++i) {
    if (i > 0 && i % width == 0) out += '/';
    out += static_cast<char>('0' + pixels[i * 4]);
  }
  return out;
}

}  // namespace

TEST(PixelOrientation, EightWaysAndTheNearestOneToADrawing) {
  struct Case {
    PixelOrientation orientation;
    const char* rows;
    // Where the orientation sends the picture's right and down (y downwards).
    float right_x, right_y, down_x, down_y;
  };
  const Case cases[] = {
      {{0, false}, "012/345", 1, 0, 0, 1},   {{1, false}, "30/41/52", 0, 1, -1, 0},
      {{2, false}, "543/210", -1, 0, 0, -1}, {{3, false}, "25/14/03", 0, -1, 1, 0},
      {{0, true}, "210/543", -1, 0, 0, 1},   {{1, true}, "52/41/30", 0, -1, -1, 0},
      {{2, true}, "345/012", 1, 0, 0, -1},   {{3, true}, "03/14/25", 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.orientation.quarter_turns) + (c.orientation.mirrored ? " mirrored" : "");
    const uint32_t width = swaps_sides(c.orientation) ? 2 : 3;
    EXPECT_EQ(rows(orient_pixels(numbered_picture(), 3, 2, c.orientation), width), c.rows) << name;
    // Lengths do not count.
    EXPECT_EQ(nearest_orientation(120 * c.right_x, 120 * c.right_y, 60 * c.down_x, 60 * c.down_y), c.orientation)
        << name;
  }

  // Freely rotated and skewed drawings stand the nearest way.
  const float s30 = std::sin(0.5236f), c30 = std::cos(0.5236f);
  EXPECT_EQ(nearest_orientation(c30, s30, -s30, c30), (PixelOrientation{0, false}));  // 30 degrees clockwise
  EXPECT_EQ(nearest_orientation(s30, c30, -c30, s30), (PixelOrientation{1, false}));  // 60 degrees clockwise
  EXPECT_EQ(nearest_orientation(1, 0, 0.8f, 0.6f), (PixelOrientation{0, false}));     // sheared to the right
  EXPECT_EQ(nearest_orientation(-1, 0.2f, 0.1f, -1), (PixelOrientation{2, false}));   // nearly upside down

  // Pixels shorter than the picture give nothing.
  EXPECT_TRUE(orient_pixels(Bytes(20), 3, 2, {1, false}).empty());
}
