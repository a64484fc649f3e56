/*
 * Undoes row prediction on bytes that arrive in pieces of any size. RowDecoder::write fills row_
 * and calls the subclass's decode_row at each full row; decode_row restores the samples in place,
 * passes them to the next stage and zeroes the buffer. The PNG decoder also keeps the last
 * restored row, which the next one may build on, while TIFF rows stand alone. finish must follow
 * the last write, or a short last row stays in the buffer.
 */
#include "pdf/rewrite/predictor_pipelines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kMaxRowBytes = uint64_t{1} << 28;

// Picks the neighbour nearest to left + up - upper_left; a tie goes to left, then up. The estimate
// may be negative or above 255, hence int. Left 10, up 20 and upper left 15 give 15, at distances
// 5, 5 and 0, so 15 is returned.
uint8_t paeth(int left, int up, int upper_left) {
  const int estimate = left + up - upper_left;
  const int to_left = std::abs(estimate - left);
  const int to_up = std::abs(estimate - up);
  const int to_upper_left = std::abs(estimate - upper_left);
  if (to_left <= to_up && to_left <= to_upper_left) return static_cast<uint8_t>(left);
  if (to_up <= to_upper_left) return static_cast<uint8_t>(up);
  return static_cast<uint8_t>(upper_left);
}

}  // namespace

std::optional<uint32_t> PredictorParams::row_bytes() const {
  const uint32_t bits = bits_per_component;
  if (colors < 1 || colors > 32) return std::nullopt;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
  if (columns < 1) return std::nullopt;
  // Rounds up to whole bytes: 10 columns of one 1-bit color take (10 + 7) / 8 = 2. With colors and
  // bits already checked, the 64-bit product cannot overflow.
  const uint64_t bytes = (uint64_t{columns} * colors * bits + 7) / 8;
  if (bytes > kMaxRowBytes) return std::nullopt;
  return static_cast<uint32_t>(bytes);
}

RowDecoder::RowDecoder(const char* name, Pipeline* next, size_t row_length)
    : Pipeline(name, next), row_(row_length, 0) {}

// row_ must hold at least one byte, or take would stay 0 and the loop would not end; both
// subclasses see to that. With rows of 5 bytes, a first write of 12 decodes two rows and keeps 2
// bytes.
void RowDecoder::write(unsigned char const* data, size_t length) {
  while (length > 0) {
    const size_t take = std::min(length, row_.size() - filled_);
    std::memcpy(row_.data() + filled_, data, take);
    filled_ += take;
    data += take;
    length -= take;
    if (filled_ == row_.size()) {
      filled_ = 0;
      decode_row();
    }
  }
}

void RowDecoder::finish() {
  // The rest of row_ is already zero, because decode_row clears it after each row, so the short
  // row needs no padding here.
  if (filled_ > 0) {
    filled_ = 0;
    decode_row();
  }
  getNext()->finish();
}

// The base row has one byte more, for the filter type. A pixel counts as at least one byte: 3
// colors of 8 bits give 3, one color of 1 bit gives 1. previous_ is sized from row_bytes_, so
// row_bytes_ must stay declared before it.
PngPredictorDecoder::PngPredictorDecoder(Pipeline* next, const PredictorParams& params)
    : RowDecoder("png predictor", next, params.row_bytes().value_or(1) + 1),
      row_bytes_(params.row_bytes().value_or(1)),
      pixel_bytes_(std::max<uint32_t>(1, (params.colors * params.bits_per_component + 7) / 8)),
      previous_(row_bytes_, 0) {}

void PngPredictorDecoder::decode_row() {
  uint8_t* row = row_.data() + 1;
  const uint8_t* up = previous_.data();
  const uint32_t bpp = pixel_bytes_;
  switch (row_[0]) {
    case 1:  // Sub
      // Runs left to right because row[i - bpp] must already be restored: with bpp 1, the bytes 5
      // 3 2 become 5 8 10. The first pixel has no left neighbour and stays.
      for (uint32_t i = bpp; i < row_bytes_; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:  // Up
      for (uint32_t i = 0; i < row_bytes_; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
      break;
    case 3:  // Average
      for (uint32_t i = 0; i < row_bytes_; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        // The sum is taken as int, so 200 and 100 average to 150 instead of wrapping at 256 first.
        row[i] = static_cast<uint8_t>(row[i] + (left + up[i]) / 2);
      }
      break;
    case 4:  // Paeth
      for (uint32_t i = 0; i < row_bytes_; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int upper_left = i >= bpp ? up[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + paeth(left, up[i], upper_left));
      }
      break;
    default:  // 0 (None) and unknown filter types pass the row as it is
      break;
  }
  // Saved before row_ is cleared: this copy is both what is written on and the upper row for the
  // next call.
  std::memcpy(previous_.data(), row, row_bytes_);
  std::fill(row_.begin(), row_.end(), 0);
  getNext()->write(previous_.data(), row_bytes_);
}

void PngPredictorDecoder::finish() {
  RowDecoder::finish();
  // Rows of any later data start again from a zero upper row.
  std::fill(previous_.begin(), previous_.end(), 0);
}

TiffPredictorDecoder::TiffPredictorDecoder(Pipeline* next, const PredictorParams& params)
    : RowDecoder("tiff predictor", next, params.row_bytes().value_or(1)),
      params_(params),
      row_bytes_(params.row_bytes().value_or(1)) {}

void TiffPredictorDecoder::decode_row() {
  const uint32_t colors = params_.colors;
  const uint32_t bits = params_.bits_per_component;
  const uint64_t samples = uint64_t{params_.columns} * colors;
  if (bits == 8) {
    // Adds the same color of the pixel to the left, modulo 256. The first pixel is stored as it
    // is, so the loop starts at colors.
    for (uint64_t i = colors; i < samples; ++i) row_[i] = static_cast<uint8_t>(row_[i] + row_[i - colors]);
  } else if (bits == 16) {
    for (uint64_t i = colors; i < samples; ++i) {
      const uint32_t left = (uint32_t{row_[2 * (i - colors)]} << 8) | row_[2 * (i - colors) + 1];
      // Samples are high byte first, and the sum keeps its low 16 bits: 0xFFFF plus 2 is stored as
      // 00 01.
      const uint32_t value = ((uint32_t{row_[2 * i]} << 8) | row_[2 * i + 1]) + left;
      row_[2 * i] = static_cast<uint8_t>(value >> 8);
      row_[2 * i + 1] = static_cast<uint8_t>(value);
    }
  } else {
    // Samples of 1, 2 or 4 bits, packed from the high bit down; a byte never
    // splits a sample.
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t per_byte = 8 / bits;
    auto get = [&](uint64_t i) {
      const uint32_t shift = 8 - bits * (1 + static_cast<uint32_t>(i % per_byte));
      return (row_[i / per_byte] >> shift) & mask;
    };
    // Replaces one sample and keeps its neighbours in the byte. The mask makes sums wrap: with 2
    // bits, 3 + 2 is stored as 1.
    auto set = [&](uint64_t i, uint32_t value) {
      const uint32_t shift = 8 - bits * (1 + static_cast<uint32_t>(i % per_byte));
      uint8_t& byte = row_[i / per_byte];
      byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
    };
    for (uint64_t i = colors; i < samples; ++i) set(i, get(i) + get(i - colors));
  }
  getNext()->write(row_.data(), row_bytes_);
  std::fill(row_.begin(), row_.end(), 0);
}
