#pragma once
// The image of an image stamp: its bytes from a file or from Base64 text,
// and its image XObject (JPEG data kept as it is, PNG decoded and stored
// Flate-compressed, with an alpha soft mask when any pixel is not opaque).

#include <cstdint>
#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/annotate/annotation_spec.h"

// At most this much image data is embedded (30 MiB).
inline constexpr uint64_t kMaxStampImageBytes = 31'457'280;
// A PNG stamp may be at most this many pixels wide and high.
inline constexpr uint32_t kMaxStampPngSide = 8'000;

// The path's file when given, else the Base64 text (a data URL's part after
// the first comma), strictly decoded. Errors: "IMAGE_UNSUPPORTED" (the
// file's extension is not png, jpg or jpeg), "FILE_NOT_FOUND",
// "IMAGE_TOO_LARGE" (a file above 30 MiB), "READ_FAILED", "IMAGE_INVALID"
// (no source, or text that is not Base64).
Result<std::vector<uint8_t>> read_image_source(const ImageSource& source);

// A new image XObject of PNG or JPEG data. Errors: "IMAGE_TOO_LARGE" (more
// than 30 MiB of data, a PNG side above 8,000 pixels, checked from the
// header before decoding), "IMAGE_UNSUPPORTED" (neither PNG nor JPEG),
// "IMAGE_INVALID" (a header or picture the decoder refuses, with its text).
Result<QPDFObjectHandle> add_image_xobject(QPDF& qpdf, std::span<const uint8_t> data);
