/*
 * Finds page attributes by climbing the page tree and turns them into a visible box and a
 * rotation. inherited_page_attribute does the climb for the box and rotation code alike, so both
 * follow the same inheritance rule and depth limit.
 */
#include "pdf/rewrite/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/rounding.h"

namespace {

constexpr int kMaxDictionaries = 65;  // the page and 64 ancestors

std::optional<float> as_float(QPDFObjectHandle value) {
  if (value.isInteger()) return saturate_to_f32(static_cast<double>(value.getIntValue()));
  if (value.isReal()) return saturate_to_f32(value.getNumericValue());
  return std::nullopt;
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, so those go first.
// The upper limit rounds to 2147483648 as a float, hence >= and not >.
int32_t truncate_to_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<QPDFObjectHandle> inherited_page_attribute(QPDFObjectHandle page, const std::string& key) {
  QPDFObjectHandle node = page;
  // The count also ends a "/Parent" chain that loops back on itself.
  for (int examined = 0; examined < kMaxDictionaries; ++examined) {
    if (!node.isDictionary()) return std::nullopt;
    if (node.hasKey(key)) {
      QPDFObjectHandle value = node.getKey(key);
      if (value.isIndirect() || value.isStream()) return value;
      // A copy, so a caller changing it leaves the ancestor's value alone.
      return value.shallowCopy();
    }
    QPDFObjectHandle parent = node.getKey("/Parent");
    if (!parent.isIndirect()) return std::nullopt;
    node = parent;
  }
  return std::nullopt;
}

std::optional<PdfBox> inherited_rect(QPDFObjectHandle page, const std::string& key) {
  auto value = inherited_page_attribute(page, key);
  if (!value || !value->isArray() || value->getArrayNItems() != 4) return std::nullopt;
  float n[4];
  for (int i = 0; i < 4; ++i) n[i] = as_float(value->getArrayItem(i)).value_or(0.0f);
  return normalized_box(n[0], n[1], n[2], n[3]);
}

PageGeometry page_geometry(QPDFObjectHandle page) {
  PageGeometry geometry;
  geometry.box = inherited_rect(page, "/MediaBox").value_or(PdfBox{0, 0, 612, 792});
  if (auto crop = inherited_rect(page, "/CropBox")) {
    const PdfBox media = geometry.box;
    // Media 0 0 612 792 with crop -10 0 700 500 gives 0 0 612 500.
    geometry.box = {std::max(media.x0, crop->x0), std::max(media.y0, crop->y0), std::min(media.x1, crop->x1),
                    std::min(media.y1, crop->y1)};
  }
  int32_t degrees = 0;
  if (auto rotate = inherited_page_attribute(page, "/Rotate")) {
    if (auto number = as_float(*rotate)) degrees = truncate_to_i32(*number);
  }
  int32_t reduced = degrees % 360;
  // The remainder keeps the sign in C++: -45 stays -45, becomes 315 here, and loses 315 % 90 = 45
  // below to give 270.
  if (reduced < 0) reduced += 360;
  geometry.rotation = static_cast<uint32_t>(reduced - reduced % 90);
  return geometry;
}
