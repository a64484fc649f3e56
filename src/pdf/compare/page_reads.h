#pragma once
// What the comparison reads from open documents, on the engine thread: the
// renders of a pair of pages and the overlay image. (The words of a page come
// from page_text.)
// Renders never hold more than kMaxRenderPixels pixels: the comparison
// lowers its scale for huge pages, the overlay refuses them.

#include <cstdint>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/compare/diff/visual_regions.h"
#include "pdf/document/open_document.h"
#include "pdf/engine/engine.h"
#include "pdf/render/worker_render.h"

// The scale of the comparison's renders.
inline constexpr float kVisualScale = 0.75f;
// The largest overlay scale.
inline constexpr float kMaxOverlayScale = 8;

// kVisualScale, lowered when a page of that size would pass
// kMaxRenderPixels at it.
float visual_render_scale(const PageSize& a, const PageSize& b);

// The renders of one pair, whose buffers are reused from pair to pair.
struct PairImages {
  PageImage a;
  PageImage b;
  float scale = kVisualScale;  // pixels per point of both
};

// Renders page pa of a and then pb of b at visual_render_scale into images;
// their regions are diff_regions(images.a, images.b). Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Status render_pair(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb, PairImages& images);

// The overlay of page pa of a over page pb of b at scale (checked by the
// caller). Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE",
// "RENDER_TOO_LARGE" (either render above kMaxRenderPixels), "PDFIUM_ERROR".
Result<SharedBytes> compare_overlay(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb,
                                    float scale);

// Whether the overlay scale is accepted: finite, above 0, at most 8.
bool valid_overlay_scale(float scale);
