#pragma once
// Rendering a page, or one tile of it, for the interface: raw RGBA pixels
// behind an 8-byte header, or a PNG file. Replies come from the engine's
// render cache when the same request was rendered before. Engine thread
// only.
//
// The raw reply: width (u32 little-endian), height (u32 little-endian), then
// width x height pixels R, G, B, A, rows from the top, no row gaps.

#include <cstdint>
#include <optional>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/render/render_cache.h"

inline constexpr float kMaxRenderScale = 256;
inline constexpr uint64_t kMaxRenderPixels = 16'777'216;

struct RenderRequest {
  DocumentId doc = 0;
  // 0-based.
  uint32_t page = 0;
  float scale = 1;
  // A part of the full-page image; none for the whole page.
  std::optional<Tile> tile;
  bool png = false;
};

// The reply bytes (shared with the render cache, never to be changed).
// Checks, in this order: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE",
// "INVALID_SCALE" (not above 0, not finite, above 256), "INVALID_TILE" (an
// origin outside the image, an empty size), "RENDER_TOO_LARGE" (more than
// 16,777,216 pixels); a refused request leaves the cache alone. Rendering
// may fail with "PDFIUM_ERROR" and encoding with "ENCODE_FAILED".
Result<SharedBytes> render_page(Engine& engine, const RenderRequest& request);
