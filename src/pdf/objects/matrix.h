#pragma once
// Affine matrices as a PDF "cm" operator writes them: (x, y) maps to
// (a x + c y + e, b x + d y + f).

struct AffineMatrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const AffineMatrix&) const = default;
};

// The matrix that applies first, then second.
inline AffineMatrix matrix_concat(const AffineMatrix& first, const AffineMatrix& second) {
  const AffineMatrix& m = first;
  const AffineMatrix& n = second;
  return {m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}
