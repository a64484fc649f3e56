/*
 * Shrinks decoded 8-bit images by averaging blocks of old pixels, and does the same for soft masks
 * held as PDF streams. box turns a new index into a range of old ones, and resample_box sums each
 * range per component. resample_smask decodes the mask, rejects what the averaging could not read,
 * and encodes the smaller samples again from the mask's own dictionary.
 */
#include "pdf/optimize/image_resample.h"

#include <algorithm>
#include <cmath>

#include "pdf/images/image_stream_codec.h"

namespace {

struct Span {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The old columns (or rows) new index i averages.
Span box(uint64_t i, float scale, uint64_t old_size) {
  // Neighbouring spans can overlap when the scale is not whole. From 10 to 4 columns the scale is
  // 2.5, so index 0 covers 0..3 and index 1 covers 2..5, and column 2 counts in both.
  const auto begin = static_cast<uint64_t>(std::floor(static_cast<float>(i) * scale));
  const auto ceiling = static_cast<uint64_t>(std::ceil(static_cast<float>(i + 1) * scale));
  // Float rounding can push begin up to old_size. The clamp keeps the span inside the image and at
  // least one wide, so the divisor n is not zero. old_size must be at least 1, or the subtraction
  // wraps.
  const uint64_t clamped_begin = std::min(begin, old_size - 1);
  return {clamped_begin, std::max(clamped_begin + 1, std::min(old_size, ceiling))};
}

}  // namespace

DecodedImage resample_box(const DecodedImage& image, uint64_t new_width, uint64_t new_height) {
  DecodedImage out;
  out.width = new_width;
  out.height = new_height;
  out.components = image.components;
  out.bits = 8;
  const uint64_t components = image.components;
  out.samples.resize(new_width * new_height * components);
  const float sx = static_cast<float>(image.width) / static_cast<float>(new_width);
  const float sy = static_cast<float>(image.height) / static_cast<float>(new_height);
  const uint64_t row_bytes = image.width * components;
  std::vector<uint64_t> sums(components);
  for (uint64_t j = 0; j < new_height; ++j) {
    const Span rows = box(j, sy, image.height);
    for (uint64_t i = 0; i < new_width; ++i) {
      const Span columns = box(i, sx, image.width);
      std::ranges::fill(sums, 0);
      for (uint64_t y = rows.begin; y < rows.end; ++y) {
        const uint8_t* row = image.samples.data() + y * row_bytes;
        for (uint64_t x = columns.begin; x < columns.end; ++x) {
          for (uint64_t c = 0; c < components; ++c) sums[c] += row[x * components + c];
        }
      }
      const uint64_t n = (rows.end - rows.begin) * (columns.end - columns.begin);
      uint8_t* pixel = out.samples.data() + (j * new_width + i) * components;
      // Adding n / 2 rounds to nearest instead of down: a sum of 7 over 4 pixels gives (7 + 2) / 4
      // = 2.
      for (uint64_t c = 0; c < components; ++c) pixel[c] = static_cast<uint8_t>((sums[c] + n / 2) / n);
    }
  }
  return out;
}

std::optional<QPDFObjectHandle> resample_smask(QPDF& qpdf, QPDFObjectHandle mask, uint64_t new_width,
                                               uint64_t new_height) {
  if (!mask.isStream()) return std::nullopt;
  auto decoded = decode_image(qpdf, mask);
  if (!decoded || decoded->bits != 8 || decoded->components != 1 || decoded->image_mask) return std::nullopt;
  const auto expected = image_sample_bytes(decoded->width, decoded->height, 1, 8);
  // resample_box indexes the samples without checking their length, so a short or empty mask has
  // to be turned away here.
  if (!expected || decoded->samples.size() < *expected || decoded->width == 0 || decoded->height == 0) {
    return std::nullopt;
  }
  const DecodedImage smaller = resample_box(*decoded, new_width, new_height);
  return encode_image_stream(qpdf, mask.getDict(), smaller, false, 0);
}
