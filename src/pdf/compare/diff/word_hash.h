#pragma once
// The hash that identifies a word in a comparison: two words are the same
// exactly when their hashes are.

#include <cstdint>
#include <span>
#include <string_view>

// SipHash-1-3 of bytes under the 128-bit key (k0, k1), both halves read
// little-endian.
uint64_t siphash13(std::span<const uint8_t> bytes, uint64_t k0 = 0, uint64_t k1 = 0);

// SipHash-1-3 under the all-zero key of the word's UTF-8 bytes followed by
// one byte 0xFF.
uint64_t word_hash(std::string_view text);
