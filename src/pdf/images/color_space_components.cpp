/*
 * Maps a colour space object to its component count. A bare name goes through a table; an array is
 * judged by its first element, and the second matters just for ICCBased and DeviceN. What cannot
 * be judged comes back as nullopt, not as a default.
 */
#include "pdf/images/color_space_components.h"

#include <string>

namespace {

std::optional<uint64_t> name_components(const std::string& name) {
  if (name == "/DeviceGray" || name == "/CalGray" || name == "/G" || name == "/Indexed" || name == "/I") return 1;
  if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/RGB" || name == "/Lab") return 3;
  if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
  return std::nullopt;
}

// "/N" of an ICC profile stream, read as written: 1, 3 or 4.
std::optional<uint64_t> icc_components(QPDFObjectHandle profile) {
  if (!profile.isStream()) return std::nullopt;
  QPDFObjectHandle n = profile.getDict().getKey("/N");
  // A reference such as "/N 5 0 R" is not followed, so that profile gives no count.
  if (n.isIndirect()) return std::nullopt;
  double value = 0;
  if (n.isInteger()) {
    value = static_cast<double>(n.getIntValue());
  } else if (n.isReal()) {
    value = n.getNumericValue();
  } else {
    return std::nullopt;
  }
  // A real 3.0 counts as 3; 2 and 3.5 give none.
  if (value == 1 || value == 3 || value == 4) return static_cast<uint64_t>(value);
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> color_space_components(QPDFObjectHandle color_space) {
  if (color_space.isName()) return name_components(color_space.getName());
  if (!color_space.isArray() || color_space.getArrayNItems() == 0) return std::nullopt;
  QPDFObjectHandle first = color_space.getArrayItem(0);
  if (!first.isName()) return std::nullopt;
  const std::string family = first.getName();
  QPDFObjectHandle second =
      color_space.getArrayNItems() > 1 ? color_space.getArrayItem(1) : QPDFObjectHandle::newNull();
  if (family == "/Indexed" || family == "/I" || family == "/CalGray" || family == "/Separation") return 1;
  if (family == "/CalRGB" || family == "/Lab") return 3;
  if (family == "/DeviceN") {
    if (!second.isArray() || second.getArrayNItems() == 0) return std::nullopt;
    return static_cast<uint64_t>(second.getArrayNItems());
  }
  if (family == "/ICCBased") return icc_components(second);
  // A device name wrapped in an array, such as [/DeviceRGB], shares the table of bare names.
  return name_components(family);
}
