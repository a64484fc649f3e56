#pragma once
// Where two renders of a page differ: regions of differing 6 x 6 pixel
// cells for the comparison, and the overlay image the interface lays over
// page B. Pixels are 4 bytes with the colour in the first three (either
// order); two pixels differ when some colour byte differs by more than 48.

#include <cstdint>
#include <vector>

#include "lib/bytes.h"
#include "pdf/compare/compare_result.h"
#include "pdf/render/worker_render.h"

struct DiffRegion {
  uint64_t x = 0, y = 0, w = 0, h = 0;  // pixels of the renders
  bool operator==(const DiffRegion&) const = default;
};

inline constexpr uint32_t kDiffCellSize = 6;
inline constexpr int kPixelTolerance = 48;

// The connected groups (eight neighbours) of cells holding a differing
// pixel, over the common top-left area, in the order their first cells come
// in row-major order; each as the bounding box of its cells cut to the area.
std::vector<DiffRegion> diff_regions(const PageImage& a, const PageImage& b);

// Appends a "visual" change for each region (pixels at render_scale pixels
// per point) that, grown by 4 points on every side, touches none of the text
// boxes of the pair's changes already listed and covers at least 36 square
// points.
void add_visual_changes(uint32_t pa, uint32_t pb, const std::vector<DiffRegion>& regions, float render_scale,
                        ChangeList& list);

// The overlay: [u32 LE width][u32 LE height] of b, then one R, G, B, A pixel
// per pixel of b: (230, 0, 90, 140) where a and b differ, or where b lies
// beyond a and is not near white (a colour byte below 250); else clear.
SharedBytes overlay_image(const PageImage& a, const PageImage& b);
