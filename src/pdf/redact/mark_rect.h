#pragma once
// A redaction mark in the PDF user space of its page: the unrotated page
// coordinate system, y growing upwards, x0 <= x1 and y0 <= y1.

struct MarkRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const MarkRect&) const = default;
};
