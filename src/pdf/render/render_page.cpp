/*
 * Answers a render request from the cache, or draws it with PDFium on a miss. The request is
 * checked against the open document first, since the clipped size it yields sets the buffer's
 * length. Raw replies are drawn in place behind their header and shared with the cache, while a
 * PNG is encoded from a temporary pixel buffer and only the file is cached. A failed step returns
 * before anything is stored.
 */
#include "pdf/render/render_page.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "pdf/document/documents.h"
#include "pdf/images/png_encode.h"
#include "pdf/render/page_drawing.h"

namespace {

// Width, then height, 4 bytes each. The render cache reads them back to size an unpacked reply, so
// both sides must agree on this layout.
constexpr size_t kHeaderBytes = 8;

// Lowest byte first whatever the machine's own order: 640 (0x280) becomes 80 02 00 00 in hex.
void put_u32_le(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// The image the request asks for, once it has passed every check.
struct Target {
  int32_t width = 0;
  int32_t height = 0;
  // Where the page's top-left corner falls in the bitmap: zero, or negative for a tile further in.
  // A tile at x 100 gives -100.
  int32_t origin_x = 0;
  int32_t origin_y = 0;
};

Result<Target> check_request(const OpenDocument& document, const RenderRequest& request) {
  if (request.page >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  const float scale = request.scale;
  // Written as !(scale > 0) so that NaN is refused too.
  if (!(scale > 0) || !std::isfinite(scale) || scale > kMaxRenderScale) {
    return fail(command_error("INVALID_SCALE"));
  }
  const PixelSize full = page_pixel_size(document.page_sizes[request.page], scale);
  Target target{full.width, full.height, 0, 0};
  if (const auto& tile = request.tile) {
    // With the start inside the image, the subtractions below can't overflow and leave at least
    // one pixel.
    if (tile->x < 0 || tile->y < 0 || tile->x >= full.width || tile->y >= full.height || tile->w <= 0 ||
        tile->h <= 0) {
      return fail(command_error("INVALID_TILE"));
    }
    // Clips at the right edge: on an image 1000 wide, a tile at x 900 with w 300 comes out 100
    // wide.
    target.width = std::min(full.width - tile->x, tile->w);
    target.height = std::min(full.height - tile->y, tile->h);
    target.origin_x = -tile->x;
    target.origin_y = -tile->y;
  }
  // Multiplied in 64 bits, as 70,000 x 70,000 already exceeds 32. The limit applies to the clipped
  // tile, not to the full page.
  if (static_cast<uint64_t>(target.width) * static_cast<uint64_t>(target.height) > kMaxRenderPixels) {
    return fail(command_error("RENDER_TOO_LARGE"));
  }
  return target;
}

// Draws the target into pixels (width x height x 4 bytes, R, G, B, A).
Status draw_target(const OpenDocument& document, uint32_t page_index, float scale, const Target& target,
                   uint8_t* pixels) {
  auto page = load_page(document.pdf, page_index);
  if (!page) return fail(std::move(page.error()));
  // The bitmap draws straight into the caller's memory, with rows of width x 4 bytes and no gaps.
  auto bitmap = create_bitmap(document.pdf.api(), target.width, target.height, pixels, target.width * 4);
  if (!bitmap) return fail(std::move(bitmap.error()));
  // PDFium writes B, G, R, A by default; the flag swaps it to the R, G, B, A that replies use.
  draw_page(document.pdf, *page, *bitmap, target.width, target.height, target.origin_x, target.origin_y,
            scale, kFpdfReverseByteOrder);
  return {};
}

}  // namespace

Result<SharedBytes> render_page(Engine& engine, const RenderRequest& request) {
  auto found = get_document(engine, request.doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  auto target = check_request(document, request);
  if (!target) return fail(std::move(target.error()));

  // The revision makes renders from before a change miss. Scale 1.25 is keyed as 1250.
  const RenderKey key{request.doc,
                      document.revision,
                      request.page,
                      static_cast<uint32_t>(std::round(request.scale * 1000.0f)),
                      request.tile,
                      request.png};
  if (auto cached = lookup_render(engine.render_cache, key)) return std::move(*cached);

  const size_t pixel_bytes = static_cast<size_t>(target->width) * static_cast<size_t>(target->height) * 4;
  RenderCache& cache = engine.render_cache;
  if (request.png) {
    auto pixels = take_render_buffer(cache, pixel_bytes);
    auto drawn = draw_target(document, request.page, request.scale, *target, pixels->data());
    Result<SharedBytes> png = drawn ? encode_png_rgba(static_cast<uint32_t>(target->width),
                                                      static_cast<uint32_t>(target->height), pixels->span())
                                    : fail(std::move(drawn.error()));
    // Lets go of the pixels once encoded, so a frame is idle again and a buffer outside the frames
    // is freed.
    pixels.reset();
    if (!png) return fail(std::move(png.error()));
    cache_render(cache, key, *png);
    return std::move(*png);
  }
  // At its final length; PDFium draws straight after the header.
  auto buffer = take_render_buffer(cache, kHeaderBytes + pixel_bytes);
  put_u32_le(buffer->data(), static_cast<uint32_t>(target->width));
  put_u32_le(buffer->data() + 4, static_cast<uint32_t>(target->height));
  auto drawn = draw_target(document, request.page, request.scale, *target, buffer->data() + kHeaderBytes);
  // The frame's old key was cleared when it was taken, so a partly drawn frame answers no later
  // lookup.
  if (!drawn) return fail(std::move(drawn.error()));
  // Must come before the move below: the cache finds the frame by this pointer. While the reply
  // holds the buffer, the frame isn't reused.
  cache_raw_reply(cache, key, buffer);
  return SharedBytes(std::move(buffer));
}
