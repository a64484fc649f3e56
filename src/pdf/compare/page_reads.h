#pragma once
// What the comparison reads from open documents, on the engine thread: the
// words of a page, the differing regions of two pages and the overlay image.
// Renders never hold more than kMaxRenderPixels pixels: the comparison
// lowers its scale for huge pages, the overlay refuses them.

#include <cstdint>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/compare/diff/page_words.h"
#include "pdf/compare/diff/visual_regions.h"
#include "pdf/document/open_document.h"
#include "pdf/engine/engine.h"

// The scale of the comparison's renders.
inline constexpr float kVisualScale = 0.75f;
// The largest overlay scale.
inline constexpr float kMaxOverlayScale = 8;

// The words of a page. Errors: those of page_text.
Result<PageWords> compare_page_words(Engine& engine, DocumentId doc, uint32_t page);

// kVisualScale, lowered when a page of that size would pass
// kMaxRenderPixels at it.
float visual_render_scale(const PageSize& a, const PageSize& b);

struct VisualDiff {
  std::vector<DiffRegion> regions;
  float scale = kVisualScale;  // pixels per point of the regions
};

// Renders page pa of a and pb of b at visual_render_scale and finds their
// regions. Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<VisualDiff> visual_diff(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb);

// The overlay of page pa of a over page pb of b at scale (checked by the
// caller). Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE",
// "RENDER_TOO_LARGE" (either render above kMaxRenderPixels), "PDFIUM_ERROR".
Result<SharedBytes> compare_overlay(Engine& engine, DocumentId a, uint32_t pa, DocumentId b, uint32_t pb,
                                    float scale);

// Whether the overlay scale is accepted: finite, above 0, at most 8.
bool valid_overlay_scale(float scale);
