#pragma once
// Image files the user picks for placing on a page (as pages of their own,
// as pictures on a page, as watermarks).

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "lib/command_error.h"

// A JPEG file kept byte for byte: PDFs embed it as it is stored.
struct JpegFile {
  std::vector<uint8_t> bytes;
  // From the frame header: 1 gray, 3 colour, 4 CMYK (any value is kept).
  uint8_t components = 0;
};

// Decoded pixels: width x height x 4 bytes, rows from the top, each pixel
// red, green, blue, alpha.
struct RgbaPixels {
  std::vector<uint8_t> pixels;
};

struct LoadedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::variant<JpegFile, RgbaPixels> content;
};

// Reads an image file. The extension ("png", "jpg" or "jpeg" in any letter
// case) only admits the file; its first bytes decide how it is read (FF D8:
// JPEG, whose size comes from its frame header; 89 50 4E 47: PNG, decoded to
// RGBA). Errors, in this order: "UNSUPPORTED_IMAGE" (another extension, or
// none), "FILE_NOT_FOUND" (no metadata, or not a regular file), "FILE_TOO_LARGE" (over 64 MiB),
// "READ_FAILED" (with the system's text), "UNSUPPORTED_IMAGE" (neither kind,
// no usable JPEG frame header, or a PNG that does not decode, with the
// decoder's text), "IMAGE_TOO_LARGE" (more than 64,000,000 pixels, found
// before the pixels are allocated). Any thread; touches no document.
Result<LoadedImage> load_image_file(const std::filesystem::path& path);

// The whole file, at most max_bytes: "FILE_NOT_FOUND" (no metadata, or not
// a regular file: a pipe or device never blocks the caller),
// "FILE_TOO_LARGE" (larger than max_bytes, also when it grew past the limit
// since its size was checked), "READ_FAILED" (with the system's text).
Result<std::vector<uint8_t>> read_image_file(const std::filesystem::path& path, uint64_t max_bytes);

// The same reading for bytes already in memory (the content test onwards).
Result<LoadedImage> load_image_bytes(std::vector<uint8_t> file);
