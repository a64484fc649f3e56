/*
 * Finds embedded files by key, unpacks them and names their MIME type. Lookup is a binary search
 * followed by a Brotli decode into a buffer of the recorded size, so each call that succeeds
 * returns a fresh buffer the caller owns. The type is worked out from the key alone, without
 * consulting the table.
 */
#include "shell/asset_table.h"

#include <algorithm>
#include <brotli/decode.h>

std::optional<ByteBuffer> find_asset(std::span<const EmbeddedAsset> table, std::string_view key) {
  const auto found = std::lower_bound(table.begin(), table.end(), key,
                                      [](const EmbeddedAsset& entry, std::string_view wanted) {
                                        return entry.key < wanted;
                                      });
  // lower_bound gives the first key not below the wanted one, which may be a different, later key,
  // hence the equality test.
  if (found == table.end() || found->key != key) return std::nullopt;

  ByteBuffer bytes(found->size);
  size_t decoded_size = found->size;
  const auto status = BrotliDecoderDecompress(found->compressed_size, found->compressed,
                                              &decoded_size, bytes.data());
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != found->size) return std::nullopt;
  return bytes;
}

std::string_view asset_content_type(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".gif", "image/gif"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  };
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // The last dot decides and case counts: "/a.min.js" gives ".js", while "/a.PNG" matches no
  // suffix and falls to the default.
  const std::string_view extension = key.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix) return type;
  }
  return "application/octet-stream";
}
