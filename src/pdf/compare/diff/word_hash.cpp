/*
 * Computes a keyed 64-bit hash in one pass: whole 8-byte blocks are mixed into four words of
 * state, then a last block with the leftover bytes and the length, then three closing rounds.
 * word_hash appends its end byte to a copy of the text and hashes that with the default key, so
 * equal texts give equal hashes on every call.
 */
#include "pdf/compare/diff/word_hash.h"

#include <bit>
#include <vector>

namespace {

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(uint64_t block) {
    v3 ^= block;
    round();
    v0 ^= block;
  }
};

// Takes at most 8 bytes; a count of 0 gives 0.
uint64_t read_le64(const uint8_t* p, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
  return value;
}

}  // namespace

uint64_t siphash13(std::span<const uint8_t> bytes, uint64_t k0, uint64_t k1) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const size_t whole = bytes.size() / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) s.compress(read_le64(bytes.data() + i, 8));
  // The top byte holds the length modulo 256 and the low bytes the 0 to 7 left over. For "cat" and
  // its end byte, four bytes in all, this is 0x04000000FF746163.
  const uint64_t last = (static_cast<uint64_t>(bytes.size() & 0xff) << 56) |
                        read_le64(bytes.data() + whole, bytes.size() - whole);
  s.compress(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

uint64_t word_hash(std::string_view text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0xFF);
  return siphash13(bytes);
}
