#pragma once
// Painting the pixels of an image that lie under redaction marks, on a copy
// of the image (and of its soft mask or stencil mask).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/images/decoded_image.h"
#include "pdf/objects/color.h"
#include "pdf/objects/matrix.h"
#include "pdf/redact/mark_rect.h"

// Why an image could not be redacted; the caller then drops what draws it.
enum class PixelFailure {
  // The image, its soft mask or its mask does not decode.
  undecodable,
  // The painted copy cannot be encoded.
  unencodable,
};

template <class T>
using PixelResult = std::expected<T, PixelFailure>;

// The painted copy: a new image stream (without "/SMask", and without
// "/Mask" when a new mask was made) and the new mask streams. The caller
// stores each mask and points the copy's "/SMask" or "/Mask" at it.
struct RedactedImage {
  QPDFObjectHandle image;
  std::optional<QPDFObjectHandle> soft_mask;
  std::optional<QPDFObjectHandle> mask;
};

// The samples that paint the fill colour into this image: RGB as it is,
// CMYK by the naive conversion, one component as the gray level in the
// gray colour spaces (0 otherwise: an index or a tint), inverted where
// "/Decode" inverts the component; a stencil mask gets 1, or 0 when
// "/Decode" is [1 0].
std::vector<uint16_t> image_fill_samples(QPDFObjectHandle image_dict, const DecodedImage& image, RgbColor fill);

// Sets the first min(components, fill.size()) components of every pixel
// whose centre, mapped to the page by ctm (which maps the image's unit
// square onto the page), lies inside a mark grown by half a pixel. Nothing
// is painted when ctm is singular. Visits only the rows and columns a mark
// can reach.
void paint_marks_into_pixels(DecodedImage& image, const AffineMatrix& ctm, std::span<const MarkRect> marks,
                             std::span<const uint16_t> fill);

// The image's "/SMask" (opaque true: painted fully opaque) or "/Mask"
// (opaque false: painted 0) redacted under the marks. None when the entry
// is absent or not a reference (a colour-key array stays as it is).
PixelResult<std::optional<QPDFObjectHandle>> redact_mask_image(QPDF& document, QPDFObjectHandle image,
                                                                const AffineMatrix& ctm,
                                                                std::span<const MarkRect> marks,
                                                                const char* key, bool opaque);

// A copy of the image drawn with ctm in which every pixel under the marks
// is the fill colour; a JPEG stays a JPEG (quality 92), any other image is
// stored with Flate.
PixelResult<RedactedImage> redact_image_pixels(QPDF& document, std::span<const MarkRect> marks, RgbColor fill,
                                               QPDFObjectHandle image, const AffineMatrix& ctm);
