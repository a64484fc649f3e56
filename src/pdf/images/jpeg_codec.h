#pragma once
// Gray and RGB JPEG data of image XObjects, through libjpeg-turbo.

#include <cstdint>
#include <optional>
#include <span>

#include "lib/bytes.h"

// Decodes JPEG data into 8-bit samples, one gray component or R, G, B,
// rows from the top without gaps. None when the data does not decode, when
// the frame is not exactly width x height (checked from the header, before
// the picture is allocated), or when the frame exceeds 65,536 pixels on a
// side.
std::optional<Bytes> decode_jpeg_samples(std::span<const uint8_t> data, uint64_t width, uint64_t height,
                                         bool gray);

// A baseline JPEG of width x height pixels of 1 (gray) or 3 (RGB) 8-bit
// components, at quality 1..100 with the standard quantisation tables and
// Huffman tables fitted to the image; chroma is subsampled 2 x 2 below
// quality 90 and not from 90 on. samples holds at least width x height x components bytes. None when
// the encoder fails or a side exceeds 65,535 pixels.
std::optional<Bytes> encode_jpeg_samples(std::span<const uint8_t> samples, uint32_t width, uint32_t height,
                                         uint8_t components, uint8_t quality);
