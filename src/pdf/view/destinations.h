#pragma once
// Where an outline item or a link leads inside its own document. Engine
// thread only.

#include <cstdint>
#include <optional>

#include "pdf/document/pdfium_document.h"

// The 0-based page of a destination; none for no destination or one PDFium
// cannot place.
std::optional<uint32_t> destination_page(const PdfiumDocument& pdf, FPDF_DEST dest);

// The page an outline item or a link leads to, from the destination PDFium
// reports for it (FPDFBookmark_GetDest, FPDFLink_GetDest) and its action,
// either of which may be null. The destination comes first; a go-to action's
// destination is used when it gives no page. Remote and embedded go-to actions
// lead into other files: PDFium reports their destination as the item's own
// when the item has none, and that one is ignored. Every other kind of
// action gives no page.
std::optional<uint32_t> target_page(const PdfiumDocument& pdf, FPDF_DEST dest, FPDF_ACTION action);
