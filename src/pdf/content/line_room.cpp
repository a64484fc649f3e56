#include "pdf/content/line_room.h"

#include <algorithm>
#include <cmath>

#include "pdf/engine/pdfium_types.h"

namespace {

// The band of a line, in parts of the font size above its baseline.
constexpr float kBandBottom = -0.2f;
constexpr float kBandTop = 0.8f;

// A box as seen along a line: along it (s) and across it (t), from the
// line's origin, in page units.
struct LineExtent {
  float left = 0, right = 0, bottom = 0, top = 0;
};

struct LineFrame {
  float origin_x = 0, origin_y = 0;
  float ux = 1, uy = 0;  // along the baseline, one page unit
};

std::optional<LineFrame> frame_of(const AffineMatrix& text) {
  const float unit = std::hypot(text.a, text.b);
  if (!(unit > 0) || !std::isfinite(unit)) return std::nullopt;
  return LineFrame{text.e, text.f, text.a / unit, text.b / unit};
}

LineExtent extent_in(const LineFrame& frame, const std::array<float, 4>& box) {
  const std::array<std::array<float, 2>, 4> corners = {
      {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}}};
  LineExtent extent{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const auto& [x, y] : corners) {
    const float dx = x - frame.origin_x, dy = y - frame.origin_y;
    const float s = dx * frame.ux + dy * frame.uy;
    const float t = -dx * frame.uy + dy * frame.ux;
    extent.left = std::min(extent.left, s);
    extent.right = std::max(extent.right, s);
    extent.bottom = std::min(extent.bottom, t);
    extent.top = std::max(extent.top, t);
  }
  return extent;
}

// Whether a box stands across the band: over half its height (or, flat,
// its baseline) inside it.
bool on_the_line(const LineExtent& box, float band_bottom, float band_top) {
  const float height = box.top - box.bottom;
  const float inside = std::min(box.top, band_top) - std::max(box.bottom, band_bottom);
  if (!(height > 0)) return box.bottom >= band_bottom && box.bottom <= band_top;
  return inside >= 0.5f * std::min(height, band_top - band_bottom);
}

// The font size across the baseline, in page units.
float em_of(const AffineMatrix& text, float font_size) { return font_size * std::hypot(text.c, text.d); }

}  // namespace

namespace {

// The box around the boxes of [first, end) along frame; none without one.
std::optional<LineExtent> extent_of(const PageCensus& census, size_t first, size_t end, const LineFrame& frame) {
  std::optional<LineExtent> around;
  for (size_t j = first; j < end && j < census.size(); ++j) {
    if (!census[j].bounds) continue;
    const LineExtent box = extent_in(frame, *census[j].bounds);
    if (!around) {
      around = box;
      continue;
    }
    around->left = std::min(around->left, box.left);
    around->right = std::max(around->right, box.right);
    around->bottom = std::min(around->bottom, box.bottom);
    around->top = std::max(around->top, box.top);
  }
  return around;
}

}  // namespace

std::optional<size_t> next_text_on_line(const PageCensus& census, size_t first, size_t end, const AffineMatrix& text,
                                        float font_size) {
  const auto frame = frame_of(text);
  const float em = em_of(text, font_size);
  if (!frame || !(em > 0)) return std::nullopt;
  const auto own = extent_of(census, first, end, *frame);
  if (!own) return std::nullopt;
  const float band_bottom = kBandBottom * em, band_top = kBandTop * em;
  const float middle = 0.5f * (own->left + own->right);
  std::optional<size_t> next;
  float next_left = 0;
  for (size_t j = 0; j < census.size(); ++j) {
    if ((j >= first && j < end) || census[j].type != kFpdfPageObjText || !census[j].bounds) continue;
    const LineExtent other = extent_in(*frame, *census[j].bounds);
    if (!(other.left > middle) || !on_the_line(other, band_bottom, band_top)) continue;
    if (!next || other.left < next_left) {
      next = j;
      next_left = other.left;
    }
  }
  return next;
}

std::optional<float> reach_of_boxes(const PageCensus& census, size_t first, size_t end, const AffineMatrix& text) {
  const auto frame = frame_of(text);
  if (!frame) return std::nullopt;
  const auto around = extent_of(census, first, end, *frame);
  if (!around) return std::nullopt;
  return around->right / std::hypot(text.a, text.b);
}

float reach_before(const AffineMatrix& text, float font_size, float next_x, float next_y) {
  const auto frame = frame_of(text);
  if (!frame) return 0;
  const float along = (next_x - frame->origin_x) * frame->ux + (next_y - frame->origin_y) * frame->uy;
  return (along - kKeptGapBeforeNextText * em_of(text, font_size)) / std::hypot(text.a, text.b);
}
