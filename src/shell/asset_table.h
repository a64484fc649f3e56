#pragma once
// The interface files carried inside the program: a table of path keys
// ("/index.html", "/assets/...") to Brotli-compressed bytes, generated at build
// time by tools/embed_assets.cpp. GTK-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lib/bytes.h"

struct EmbeddedAsset {
  std::string_view key;
  const uint8_t* compressed;
  size_t compressed_size;
  // The size of the file itself.
  size_t size;
};

// The generated table, sorted by key (byte order).
std::span<const EmbeddedAsset> embedded_assets();

// The file's bytes, decompressed, or none when no entry has exactly this key
// or the stored stream does not decompress to the recorded size. The table
// must be sorted by key.
std::optional<ByteBuffer> find_asset(std::span<const EmbeddedAsset> table, std::string_view key);
inline std::optional<ByteBuffer> find_asset(std::string_view key) {
  return find_asset(embedded_assets(), key);
}

// The MIME type served for a key, from its extension; "application/octet-stream"
// when the extension is not known.
std::string_view asset_content_type(std::string_view key);
