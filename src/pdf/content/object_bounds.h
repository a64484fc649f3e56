#pragma once
// The view-space rectangle of a PDFium page object. Engine thread only.

#include "lib/command_error.h"
#include "lib/rect.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/view/page_matrix.h"

// Text and image objects by their rotated quadrilateral
// (FPDFPageObj_GetRotatedBounds), every other object by its box
// (FPDFPageObj_GetBounds); the axis-aligned box around the corners mapped
// with the page's view matrix. A text whose glyphs PDFium measures with no
// height (a font without metrics) reaches its font size from 0.2 of it below
// the baseline and one font size past its last glyph's origin, and one
// without width is one font size wide: every text has a box to point at. "PDFIUM_ERROR" when PDFium gives no bounds.
Result<Rect> page_object_view_bounds(const PdfiumApi& api, FPDF_PAGEOBJECT object, const PageMatrix& view_matrix);
