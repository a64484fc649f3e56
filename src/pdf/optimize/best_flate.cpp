/*
 * Compresses into a buffer of zlib's worst-case size, then cuts it to the length compress2
 * reports.
 */
#include "pdf/optimize/best_flate.h"

#include <zlib.h>

std::optional<Bytes> deflate_best(std::span<const uint8_t> data) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes out(length);
  if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}
