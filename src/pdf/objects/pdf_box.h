#pragma once
// A rectangle in PDF user space: lower-left (x0, y0), upper-right (x1, y1).

struct PdfBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PdfBox&) const = default;
};

// The same rectangle from any two opposite corners: smaller coordinates
// first ([612 792 0 0] and [0 0 612 792] give the same box).
inline PdfBox normalized_box(float a, float b, float c, float d) {
  return {a < c ? a : c, b < d ? b : d, a < c ? c : a, b < d ? d : b};
}
