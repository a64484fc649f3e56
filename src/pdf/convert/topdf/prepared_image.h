#pragma once
// One image file made ready to become a page: its image XObject stream (a
// JPEG's bytes as they are, or compressed pixel samples), an optional soft
// mask for transparency, its pixel size and its EXIF orientation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/convert/topdf/pdf_serializer.h"

// Image files are read whole up to this size.
inline constexpr uint64_t kMaxImageToPdfFileBytes = 268'435'456;  // 256 MiB
// PNG and WebP pictures whose decoded samples would take more than this are
// refused from their header, before decoding.
inline constexpr uint64_t kMaxImageToPdfDecodedBytes = 67'108'864;  // 64 MiB

struct ImageStream {
  // The dictionary's entries without "/Length" (and without "/SMask", which
  // the page assembly adds).
  std::string entries;
  SharedData data;
};

struct PreparedImage {
  ImageStream image;
  std::optional<ImageStream> soft_mask;
  uint32_t width = 0;
  uint32_t height = 0;
  // EXIF orientation 1 to 8 (1 for PNG and WebP).
  uint8_t orientation = 1;
};

// Reads and prepares one file. The extension must be "png", "jpg", "jpeg"
// or "webp" in any letter case; the content decides the kind. Errors:
// "UNSUPPORTED_IMAGE" (extension, content, malformed JPEG segments, PNG or
// WebP that does not decode or would decode beyond
// kMaxImageToPdfDecodedBytes), "FILE_NOT_FOUND", "FILE_TOO_LARGE",
// "READ_FAILED", "ENCODE_FAILED".
Result<PreparedImage> prepare_image_file(const std::filesystem::path& path);

// The same for a file's bytes (from the content test on).
Result<PreparedImage> prepare_image_bytes(std::vector<uint8_t> file);

// Pixel samples (channels 1 to 4, interleaved, 8 bits) as an image XObject
// (DeviceGray for 1 or 2 channels, DeviceRGB for 3 or 4) and, when there is
// an alpha channel with a value below 255, a DeviceGray soft mask.
Result<PreparedImage> image_stream_from_pixels(uint32_t width, uint32_t height, uint8_t channels,
                                               std::span<const uint8_t> samples);

// An image XObject of 8-bit samples, Flate-compressed only when the
// compressed data plus 19 bytes is shorter than the samples.
Result<ImageStream> image_xobject_dict(uint32_t width, uint32_t height, std::string_view color_space,
                                       Bytes samples);
