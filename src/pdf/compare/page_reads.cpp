/*
 * Checks documents and page numbers, settles a scale and has the engine draw both pages at it.
 * Both sizes are looked up before the first render, so a bad page number costs no drawing.
 * render_pair lowers the scale to fit the pixel cap and fills buffers the caller keeps, while
 * compare_overlay takes the scale as given and fails above the cap.
 */
#include "pdf/compare/page_reads.h"

#include <algorithm>
#include <cmath>

#include "pdf/document/documents.h"
#include "pdf/render/page_drawing.h"
#include "pdf/render/render_page.h"

namespace {

// Multiplied in 64 bits, so the product of two large sides doesn't overflow before it is compared
// with the cap.
uint64_t pixel_count(const PageSize& size, float scale) {
  const PixelSize pixels = page_pixel_size(size, scale);
  return static_cast<uint64_t>(pixels.width) * static_cast<uint64_t>(pixels.height);
}

// The largest scale up to wanted at which the page stays within the cap.
float bounded_scale(const PageSize& size, float wanted) {
  float scale = wanted;
  if (pixel_count(size, scale) <= kMaxRenderPixels) return scale;
  const double area = static_cast<double>(size.width) * static_cast<double>(size.height);
  // Pixels grow with the square of the scale, hence the root: a cap of a quarter of the area gives
  // 0.5. Rounding to whole pixels can still land above the cap, so the loop then shrinks the scale
  // by 0.1 percent at a time.
  scale = static_cast<float>(std::sqrt(static_cast<double>(kMaxRenderPixels) / area));
  while (scale > 0 && pixel_count(size, scale) > kMaxRenderPixels) scale *= 0.999f;
  return scale;
}

// Page numbers count from 0, so page_count() itself is already out of range.
Result<PageSize> page_size_of(Engine& engine, DocumentId doc, uint32_t page) {
  auto document = get_document(engine, doc);
  if (!document) return fail(std::move(document.error()));
  if (page >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  return (*document)->page_sizes[page];
}

}  // namespace

// Both pages share the lower scale, because diff_regions compares pixels at equal positions and
// needs equal pixels per point.
float visual_render_scale(const PageSize& a, const PageSize& b) {
  return std::min(bounded_scale(a, kVisualScale), bounded_scale(b, kVisualScale));
}

Status render_pair(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb, PairImages& images) {
  auto size_a = page_size_of(engine, a, pa);
  if (!size_a) return fail(std::move(size_a.error()));
  auto size_b = page_size_of(engine, b, pb);
  if (!size_b) return fail(std::move(size_b.error()));
  images.scale = visual_render_scale(*size_a, *size_b);
  // If the second render fails, images already holds the new page of a, so its contents are of use
  // only after success.
  if (auto drawn = render_page_bgra_into(engine, a, pa, images.scale, images.a); !drawn) return drawn;
  return render_page_bgra_into(engine, b, pb, images.scale, images.b);
}

Result<SharedBytes> compare_overlay(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb,
                                    float scale) {
  auto size_a = page_size_of(engine, a, pa);
  if (!size_a) return fail(std::move(size_a.error()));
  auto size_b = page_size_of(engine, b, pb);
  if (!size_b) return fail(std::move(size_b.error()));
  if (pixel_count(*size_a, scale) > kMaxRenderPixels || pixel_count(*size_b, scale) > kMaxRenderPixels) {
    return fail(command_error("RENDER_TOO_LARGE"));
  }
  auto image_a = render_page_bgra(engine, a, pa, scale);
  if (!image_a) return fail(std::move(image_a.error()));
  auto image_b = render_page_bgra(engine, b, pb, scale);
  if (!image_b) return fail(std::move(image_b.error()));
  return overlay_image(*image_a, *image_b);
}

// NaN, infinities and 0 are refused; kMaxOverlayScale itself is accepted.
bool valid_overlay_scale(float scale) { return std::isfinite(scale) && scale > 0 && scale <= kMaxOverlayScale; }
