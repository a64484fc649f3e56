#pragma once
// JPEG data through libjpeg-turbo: the one encoder of the program (page
// images of exports, redaction and comparison reports; image XObjects that
// redaction paints or optimisation recompresses) and the decoder of image
// XObjects.
//
// The encoder has two settings because its two kinds of callers want
// different files on purpose:
// - page images carry their resolution in the JFIF header and keep
//   libjpeg's standard Huffman tables: one pass, the speed the exports are
//   measured by, and the bytes their tests compare;
// - image XObjects get Huffman tables fitted to the image (a second pass
//   over the coefficients: still baseline, the same pixels, a few per cent
//   smaller, which optimisation is measured by) and a JFIF header with the
//   library's default density (aspect ratio 1:1, no unit).

#include <cstdint>
#include <optional>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

// How the pixels handed to the encoder are laid out: 8-bit samples, rows
// from the top without gaps.
enum class JpegInput {
  gray,  // one byte a pixel; written as a one-component JPEG
  rgb,   // red, green, blue
  rgbx,  // red, green, blue and a fourth byte that is not used (RGBA pixels)
};

struct JpegSettings {
  // The usual 1 to 100 scale (values outside it count as the nearest end).
  // Colour is written with chroma sampled 2 x 2 (4:2:0) below 90 and not
  // subsampled (4:4:4) from 90 on.
  int quality = 75;
  // Written into the JFIF header as dots per inch on both axes; without it
  // the header has the library's default density.
  std::optional<uint16_t> dots_per_inch;
  // Huffman tables fitted to the image instead of the standard ones.
  bool fitted_huffman_tables = false;
};

// A baseline JPEG of width x height pixels; pixels holds exactly width x
// height pixels of input. "ENCODE_FAILED" with the reason when a side is 0
// or above 65,500 pixels, when the buffer does not match the size, or with
// the encoder's text when it fails.
Result<Bytes> encode_jpeg(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, JpegInput input,
                          const JpegSettings& settings);

// Decodes JPEG data into 8-bit samples, one gray component or R, G, B,
// rows from the top without gaps. None when the data does not decode, when
// the frame is not exactly width x height (checked from the header, before
// the picture is allocated), or when the frame exceeds 65,536 pixels on a
// side.
std::optional<Bytes> decode_jpeg_samples(std::span<const uint8_t> data, uint64_t width, uint64_t height,
                                         bool gray);
