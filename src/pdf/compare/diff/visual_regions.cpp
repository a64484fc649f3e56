/*
 * Compares two renders pixel by pixel, once to list changes and once to paint an overlay, with the
 * same colour test for both. For the list, diff_regions marks grid cells and joins neighbouring
 * ones into boxes in pixels, which add_visual_changes converts to points and filters. That filter
 * reads the boxes already in the list, so the text changes of a pair must be added before its
 * visual ones. The overlay works on single pixels and needs neither step.
 */
#include "pdf/compare/diff/visual_regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A difference of exactly kPixelTolerance still counts as equal, and the fourth byte is ignored.
bool differs(const uint8_t* p, const uint8_t* q) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c])) > kPixelTolerance) return true;
  }
  return false;
}

bool near_white(const uint8_t* p) { return p[0] >= 250 && p[1] >= 250 && p[2] >= 250; }

struct Cell {
  size_t row, col;
};

}  // namespace

std::vector<DiffRegion> diff_regions(const PageImage& a, const PageImage& b) {
  const size_t width = std::min(a.width, b.width);
  const size_t height = std::min(a.height, b.height);
  // Rounded up so that a partial cell at the edge counts: a width of 20 gives (20 + 5) / 6 = 4
  // columns, the last covering pixels 18 and 19.
  const size_t cols = (width + kDiffCellSize - 1) / kDiffCellSize;
  const size_t rows = (height + kDiffCellSize - 1) / kDiffCellSize;
  std::vector<uint8_t> set(cols * rows, 0);
  for (size_t y = 0; y < height; ++y) {
    // Each image has its own row length, so the offsets use its own width and not the common one.
    const uint8_t* row_a = a.pixels.data() + y * a.width * 4;
    const uint8_t* row_b = b.pixels.data() + y * b.width * 4;
    // Equal bytes are equal colours: most rows of two versions of a page
    // are, and one comparison of the row settles them.
    if (std::memcmp(row_a, row_b, width * 4) == 0) continue;
    uint8_t* cells = set.data() + (y / kDiffCellSize) * cols;
    for (size_t col = 0; col < cols; ++col) {
      // One differing pixel settles a cell, so later rows of the same cell skip it.
      if (cells[col]) continue;
      const size_t end = std::min(width, (col + 1) * kDiffCellSize);
      for (size_t x = col * kDiffCellSize; x < end; ++x) {
        if (differs(row_a + x * 4, row_b + x * 4)) {
          cells[col] = 1;
          break;
        }
      }
    }
  }

  std::vector<DiffRegion> regions;
  std::vector<uint8_t> visited(cols * rows, 0);
  std::vector<Cell> stack;
  for (size_t index = 0; index < set.size(); ++index) {
    if (!set[index] || visited[index]) continue;
    // A cell is marked visited when pushed, not when popped; otherwise several neighbours could
    // push it again. Each cell thus enters the stack at most once.
    visited[index] = 1;
    stack.push_back({index / cols, index % cols});
    size_t min_row = stack.back().row, max_row = min_row, min_col = stack.back().col, max_col = min_col;
    while (!stack.empty()) {
      const Cell cell = stack.back();
      stack.pop_back();
      min_row = std::min(min_row, cell.row);
      max_row = std::max(max_row, cell.row);
      min_col = std::min(min_col, cell.col);
      max_col = std::max(max_col, cell.col);
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          if (dr == 0 && dc == 0) continue;
          if ((dr < 0 && cell.row == 0) || (dc < 0 && cell.col == 0)) continue;
          // The step of -1 is converted to size_t and wraps round to the previous row or column.
          // Row 0 and column 0 have no such neighbour and were skipped above.
          const size_t r = cell.row + dr, c = cell.col + dc;
          if (r >= rows || c >= cols) continue;
          const size_t at = r * cols + c;
          if (!set[at] || visited[at]) continue;
          visited[at] = 1;
          stack.push_back({r, c});
        }
      }
    }
    DiffRegion region;
    region.x = min_col * kDiffCellSize;
    region.y = min_row * kDiffCellSize;
    // The last cell may reach past the common area. With width 20 and columns 2 to 3, x is 12 and
    // the right edge is min(20, 24) = 20, so w is 8.
    region.w = std::min(width, (max_col + 1) * kDiffCellSize) - region.x;
    region.h = std::min(height, (max_row + 1) * kDiffCellSize) - region.y;
    regions.push_back(region);
  }
  return regions;
}

void add_visual_changes(uint32_t pa, uint32_t pb, const std::vector<DiffRegion>& regions, float render_scale,
                        ChangeList& list) {
  // Collected before the loop adds anything, so the regions of this call don't suppress each
  // other.
  std::vector<Rect> text_boxes;
  for (const Change& change : list.changes) {
    if (change.page_a != pa || change.page_b != pb) continue;
    text_boxes.insert(text_boxes.end(), change.rects_a.begin(), change.rects_a.end());
    text_boxes.insert(text_boxes.end(), change.rects_b.begin(), change.rects_b.end());
  }
  for (const DiffRegion& region : regions) {
    const float fx = static_cast<float>(region.x) / render_scale;
    const float fy = static_cast<float>(region.y) / render_scale;
    const float fw = static_cast<float>(region.w) / render_scale;
    const float fh = static_cast<float>(region.h) / render_scale;
    const float gx = fx - 4, gy = fy - 4;
    // The comparisons below are strict, so boxes that merely share an edge don't count as near. A
    // region at x 10 with width 8 grows to 6 .. 22, and a text box starting at 22 is not near it.
    const float gr = gx + (fw + 8), gb = gy + (fh + 8);
    const bool near_text = std::any_of(text_boxes.begin(), text_boxes.end(), [&](const Rect& r) {
      return gr > r.x && r.x + r.w > gx && gb > r.y && r.y + r.h > gy;
    });
    // At scale 0.75 a full cell is 8 x 8 = 64 square points and stays, while a cell cut to 3 x 6
    // pixels is 4 x 8 = 32 and is dropped.
    if (near_text || fw * fh < 36) continue;
    Change change;
    change.kind = "visual";
    change.page_a = pa;
    change.page_b = pb;
    change.rects_a = {Rect{fx, fy, fw, fh}};
    change.rects_b = change.rects_a;
    list.add(std::move(change));
  }
}

SharedBytes overlay_image(const PageImage& a, const PageImage& b) {
  // The cast makes the multiplication run in size_t, not in the type of the image sizes.
  auto buffer = std::make_shared<ByteBuffer>(8 + static_cast<size_t>(b.width) * b.height * 4);
  uint8_t* out = buffer->data();
  for (int i = 0; i < 4; ++i) {
    // Shifting writes the low byte first on any machine: a width of 300 becomes 44, 1, 0, 0.
    out[i] = static_cast<uint8_t>(b.width >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(b.height >> (8 * i));
  }
  uint8_t* pixel = out + 8;
  for (size_t y = 0; y < b.height; ++y) {
    const uint8_t* row_b = b.pixels.data() + y * b.width * 4;
    // Rows below the end of a have no data to point at; the null sends their pixels to the
    // near-white test.
    const uint8_t* row_a = y < a.height ? a.pixels.data() + y * a.width * 4 : nullptr;
    for (size_t x = 0; x < b.width; ++x, pixel += 4) {
      const uint8_t* pb = row_b + x * 4;
      const bool marked = (row_a && x < a.width) ? differs(row_a + x * 4, pb) : !near_white(pb);
      static constexpr uint8_t kMarked[4] = {230, 0, 90, 140};
      static constexpr uint8_t kClear[4] = {0, 0, 0, 0};
      std::memcpy(pixel, marked ? kMarked : kClear, 4);
    }
  }
  return buffer;
}
