#pragma once
// Reading the images that commands answer: the raw RGBA reply of renders
// ([u32 LE width][u32 LE height][R, G, B, A ...]) and PNG files.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"  // read_file_bytes

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  // width x height x 4 bytes R, G, B, A, rows from the top.
  std::vector<uint8_t> pixels;

  std::array<uint8_t, 4> at(uint32_t x, uint32_t y) const;
  // The w x h part whose top-left pixel is (x, y).
  RgbaImage crop(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const;
  bool operator==(const RgbaImage&) const = default;
};

// A raw render reply; none when the length does not match its header.
std::optional<RgbaImage> parse_rgba_reply(const std::string& bytes);

// A PNG file decoded by libpng into RGBA; none when libpng refuses it.
std::optional<RgbaImage> decode_png(const std::string& bytes);
