#pragma once
// How many colour components a PDF colour space has, as images need it.

#include <cstdint>
#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

// A name ("DeviceRGB" 3, "DeviceCMYK" 4, "Indexed" 1 ...) or an array judged
// by its first element ("ICCBased" reads "/N" of its stream, "DeviceN"
// counts its names, "Separation" is 1). None for anything else, for an
// unknown name and for a missing colour space (a null handle).
std::optional<uint64_t> color_space_components(QPDFObjectHandle color_space);
