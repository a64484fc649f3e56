/*
 * Turns packed LZW codes back into bytes and hands each decoded string straight to the next
 * pipeline. write gathers bits into whole codes, handle_code updates the table and the code width,
 * and emit rebuilds the string. Bit buffer, width, previous code and table last from one write to
 * the next, so a code may straddle two calls.
 */
#include "pdf/rewrite/lzw_pipeline.h"

#include <stdexcept>

namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr uint32_t kFirstFree = 258;
constexpr uint32_t kTableSize = 4096;

}  // namespace

LzwDecoder::LzwDecoder(Pipeline* next, bool early_change)
    : Pipeline("lzw decoder", next), early_change_(early_change) {
  table_.reserve(kTableSize);
  reset_table();
}

void LzwDecoder::reset_table() {
  table_.clear();
  for (uint32_t byte = 0; byte < 256; ++byte) {
    table_.push_back({0, static_cast<uint8_t>(byte), static_cast<uint8_t>(byte), 1});
  }
  // Fillers for the two control codes keep each index equal to its code, so the first new entry
  // lands at 258.
  table_.push_back({});  // clear
  table_.push_back({});  // end of data
  code_width_ = 9;
  previous_ = -1;
}

void LzwDecoder::write(unsigned char const* data, size_t length) {
  for (size_t i = 0; i < length && !ended_; ++i) {
    bit_buffer_ = (bit_buffer_ << 8) | data[i];
    bit_count_ += 8;
    while (bit_count_ >= code_width_ && !ended_) {
      bit_count_ -= code_width_;
      const uint32_t code = (bit_buffer_ >> bit_count_) & ((1u << code_width_) - 1);
      handle_code(code);
    }
    bit_buffer_ &= (1u << bit_count_) - 1;
  }
}

void LzwDecoder::handle_code(uint32_t code) {
  if (code == kClear) return reset_table();
  if (code == kEnd) {
    ended_ = true;
    return;
  }
  const uint32_t next_free = static_cast<uint32_t>(table_.size());
  if (previous_ < 0) {
    // The first code after a clear is a byte of its own.
    if (code >= kFirstFree) throw std::runtime_error("LZW data refers to an unknown code");
  } else if (next_free < kTableSize) {
    if (code > next_free) throw std::runtime_error("LZW data refers to an unknown code");
    // The new entry is the previous string plus the first byte of this one;
    // a code that names the entry being made starts like the previous string.
    const Entry before = table_[static_cast<uint32_t>(previous_)];
    const uint8_t first_of_code = code < next_free ? table_[code].first : before.first;
    // Codes 65, 258 after a clear: 258 is the entry being made, so it becomes byte 65 twice,
    // length 2.
    table_.push_back({static_cast<uint16_t>(previous_), first_of_code, before.first,
                      static_cast<uint16_t>(before.length + 1)});
    // With early change the width becomes 10 once the table holds 511 entries, without it at 512.
    const uint32_t size = static_cast<uint32_t>(table_.size()) + (early_change_ ? 1 : 0);
    if (size >= 2048) {
      code_width_ = 12;
    } else if (size >= 1024) {
      code_width_ = 11;
    } else if (size >= 512) {
      code_width_ = 10;
    }
  }
  // Once the table is full, a 12-bit code is at most 4095 and so names an existing entry.
  emit(code);
  previous_ = static_cast<int32_t>(code);
}

void LzwDecoder::emit(uint32_t code) {
  const Entry& entry = table_[code];
  scratch_.resize(entry.length);
  uint32_t at = code;
  // Prefixes lead from the last byte to the first, so the string is filled from its end.
  for (size_t i = entry.length; i-- > 0;) {
    scratch_[i] = table_[at].last;
    at = table_[at].prefix;
  }
  getNext()->write(scratch_.data(), scratch_.size());
}

void LzwDecoder::finish() { getNext()->finish(); }
