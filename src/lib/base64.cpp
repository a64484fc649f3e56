#include "lib/base64.h"

#include <algorithm>

#include <openssl/evp.h>

std::string base64_encode(std::span<const uint8_t> bytes) {
  // Whole groups of three bytes per call, so that only the last call pads
  // and each call's length fits OpenSSL's int.
  constexpr size_t kChunk = 3 * (1u << 20);
  std::string encoded((bytes.size() + 2) / 3 * 4, '\0');
  size_t out = 0;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    const size_t length = std::min(kChunk, bytes.size() - at);
    // EVP_EncodeBlock writes a terminating NUL after the text; the chunk's
    // text plus that NUL always fits: either another chunk's text follows,
    // or the last one ends one byte before the string's own terminator.
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data() + out), bytes.data() + at,
                                        static_cast<int>(length));
    out += static_cast<size_t>(written);
  }
  encoded.resize(out);
  return encoded;
}
