#pragma once
// Box-filter downsampling of 8-bit image samples, for the images pass.

#include <cstdint>
#include <optional>

#include <qpdf/QPDF.hh>

#include "pdf/images/decoded_image.h"

// The image at new_width x new_height: each new pixel the rounded average
// of the old pixels its box covers, each component separately. image must
// have 8 bits per component.
DecodedImage resample_box(const DecodedImage& image, uint64_t new_width, uint64_t new_height);

// The soft mask resampled to the new size and written with Flate, as a new
// stream of the document; none when mask is not a stream, does not decode
// to 8-bit gray or cannot be written.
std::optional<QPDFObjectHandle> resample_smask(QPDF& qpdf, QPDFObjectHandle mask, uint64_t new_width,
                                               uint64_t new_height);
