#pragma once
// Changing the size and the visible area of pages through PDFium. Both run
// on the engine thread as one edit (see pdf/history/edit_protocol.h); sizes
// and margins are meant as the page is displayed (its rotation applied).

#include <cstdint>
#include <span>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// Points to take away at each edge of the page as displayed.
struct Margins {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
};

// {"top", "right", "bottom", "left"} (a missing key is 0, others ignored) or
// an array of up to four numbers in that order. The error is the shell's
// argument text.
std::expected<Margins, std::string> margins_from_json(const Json& value);

// Gives each listed page the displayed size width x height: MediaBox and
// CropBox become [0 0 W H] (W, H swapped for quarter-turned pages) and the
// content of the box it was shown with (its CropBox within its MediaBox, set
// on the page or inherited) is scaled by the smaller ratio and centred. A
// page without content only gets its new boxes. The page's annotations move
// and scale with the content (transform_page_annotations), except in a
// document the object level cannot read. PDFium resizes a private copy, so
// every failure leaves the document as it was.
// Undo label "resize_pages". Errors: the page-list errors,
// "INVALID_PAGE_SIZE" (a side outside 36..14400 points), "PDFIUM_ERROR",
// PDFium's open errors, "PDF_REWRITE_FAILED" (the object level counts
// another number of pages or cannot write the document).
Result<Json> resize_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, float width,
                          float height);

// Narrows the CropBox of each listed page (the box it is shown with: its
// CropBox within its MediaBox, set on the page or inherited) by the margins
// mapped through its rotation. Undo label
// "crop_pages". Errors: the page-list errors, "INVALID_MARGINS" (a margin
// negative or not finite; or less than 18 points would remain on a page, the
// document then left as it was), "PDFIUM_ERROR".
Result<Json> crop_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, const Margins& margins);
