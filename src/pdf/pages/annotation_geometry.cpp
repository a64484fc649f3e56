/*
 * Rewrites the coordinates stored in a page's annotation dictionaries so that they follow a matrix
 * applied to the page. transform_page_annotations visits the annotations and hands each to helpers
 * for the rectangle, the point lists, the ink strokes and the insets. A helper reads its whole
 * entry into floats, maps them, and only then replaces the key, so an unreadable entry is never
 * left half mapped.
 */
#include "pdf/pages/annotation_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "pdf/forms/appearance_builder.h"
#include "pdf/objects/object_readers.h"

namespace {

// The numbers of an array whose every element is a number; none otherwise.
std::optional<std::vector<float>> all_numbers(QPDFObjectHandle array) {
  if (!array.isArray()) return std::nullopt;
  std::vector<float> numbers;
  for (QPDFObjectHandle item : array.aitems()) {
    auto value = number_value(item);
    if (!value) return std::nullopt;
    numbers.push_back(*value);
  }
  return numbers;
}

QPDFObjectHandle number_array_of(const std::vector<float>& numbers) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (float value : numbers) array.appendItem(pdf_real(value));
  return array;
}

// Points as x, y pairs mapped through the matrix; none for an odd count.
std::optional<std::vector<float>> mapped_points(std::vector<float> numbers, const AffineMatrix& m) {
  if (numbers.size() % 2 != 0) return std::nullopt;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    // Both coordinates are read before either is written, since each result needs the old x and
    // the old y.
    const float x = numbers[i], y = numbers[i + 1];
    numbers[i] = m.a * x + m.c * y + m.e;
    numbers[i + 1] = m.b * x + m.d * y + m.f;
  }
  return numbers;
}

void map_points_entry(QPDFObjectHandle annotation, const char* key, const AffineMatrix& m) {
  auto numbers = all_numbers(annotation.getKey(key));
  if (!numbers) return;
  if (auto mapped = mapped_points(std::move(*numbers), m)) annotation.replaceKey(key, number_array_of(*mapped));
}

void map_rect(QPDFObjectHandle annotation, const AffineMatrix& m) {
  auto numbers = all_numbers(annotation.getKey("/Rect"));
  // Exactly four numbers are required, because the corners below are picked by fixed index.
  if (!numbers || numbers->size() != 4) return;
  const std::vector<float>& r = *numbers;
  // Eight numbers go in, so mapped_points always gives a value here. Mapping [10 20 30 40] with
  // scale 0.5 and a move of 5 in x gives [10 10 20 20].
  auto corners = mapped_points({r[0], r[1], r[2], r[1], r[0], r[3], r[2], r[3]}, m);
  // Taking minimum and maximum over all four corners keeps the rectangle in order even if the
  // matrix flips or turns it.
  float x0 = (*corners)[0], x1 = x0, y0 = (*corners)[1], y1 = y0;
  for (size_t i = 2; i < corners->size(); i += 2) {
    x0 = std::min(x0, (*corners)[i]);
    x1 = std::max(x1, (*corners)[i]);
    y0 = std::min(y0, (*corners)[i + 1]);
    y1 = std::max(y1, (*corners)[i + 1]);
  }
  annotation.replaceKey("/Rect", number_array_of({x0, y0, x1, y1}));
}

void map_ink_list(QPDFObjectHandle annotation, const AffineMatrix& m) {
  QPDFObjectHandle strokes = annotation.getKey("/InkList");
  if (!strokes.isArray()) return;
  QPDFObjectHandle mapped = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle stroke : strokes.aitems()) {
    auto numbers = all_numbers(stroke);
    auto points = numbers ? mapped_points(std::move(*numbers), m) : std::nullopt;
    // One unreadable stroke leaves the whole list as it was; the strokes mapped so far exist only
    // in the new array.
    if (!points) return;
    mapped.appendItem(number_array_of(*points));
  }
  annotation.replaceKey("/InkList", mapped);
}

void scale_insets(QPDFObjectHandle annotation, const AffineMatrix& m) {
  auto numbers = all_numbers(annotation.getKey("/RD"));
  if (!numbers) return;
  // Insets are distances, so the move is left out. The root of the determinant is the length
  // factor: for a scale of 0.5 it is sqrt(0.25) = 0.5, and an inset of 4 becomes 2.
  const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  for (float& inset : *numbers) inset *= scale;
  annotation.replaceKey("/RD", number_array_of(*numbers));
}

}  // namespace

void transform_page_annotations(QPDFObjectHandle page, const AffineMatrix& matrix) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  std::set<QPDFObjGen> moved;
  for (QPDFObjectHandle annotation : annots.aitems()) {
    if (!annotation.isDictionary()) continue;
    // Mapping the same object twice would apply the matrix twice. Direct dictionaries have no
    // object number to compare and are mapped as they come.
    if (annotation.isIndirect() && !moved.insert(annotation.getObjGen()).second) continue;
    map_rect(annotation, matrix);
    for (const char* key : {"/QuadPoints", "/Vertices", "/L", "/CL"}) map_points_entry(annotation, key, matrix);
    map_ink_list(annotation, matrix);
    scale_insets(annotation, matrix);
  }
}
