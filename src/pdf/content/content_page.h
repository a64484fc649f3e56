#pragma once
// What every content edit does with a page: the checks made before any
// snapshot, loading the page, finding an object by its page object index,
// regenerating the content, and moving points with the page's matrices.
// Engine thread only.

#include <cstdint>
#include <string_view>

#include "lib/command_error.h"
#include "pdf/content/content_geometry.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/engine/engine.h"
#include "pdf/objects/matrix.h"
#include "pdf/view/page_matrix.h"

// "DOCUMENT_NOT_FOUND", or "PAGE_OUT_OF_RANGE" for a page at or beyond the
// page count. Changes nothing.
Result<OpenDocument*> check_content_page(Engine& engine, DocumentId id, uint32_t page);

// "PDFIUM_ERROR" with what PDFium could not do.
CommandError pdfium_step_error(std::string_view what);

// The loaded page; "PDFIUM_ERROR" when PDFium cannot load it. The caller
// keeps one handle per page at a time: it closes this one before anything
// else loads the page again.
Result<PdfiumPage> load_content_page(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page);

// The object at a page object index (every object type counts);
// "OBJECT_NOT_FOUND" at or beyond the object count.
Result<FPDF_PAGEOBJECT> page_object_at(const PdfiumApi& api, FPDF_PAGE page, uint32_t index);

// Writes the page's objects back into its content stream; "PDFIUM_ERROR".
Status generate_page_content(const PdfiumApi& api, FPDF_PAGE page);

// The object's matrix; "PDFIUM_ERROR" when PDFium cannot give it.
Result<AffineMatrix> page_object_matrix(const PdfiumApi& api, FPDF_PAGEOBJECT object);

// Applies matrix (already composed by the caller) after the object's own.
void transform_page_object(const PdfiumApi& api, FPDF_PAGEOBJECT object, const AffineMatrix& matrix);

AffineMatrix as_affine(const PageMatrix& matrix);
PointF apply_matrix(const AffineMatrix& matrix, PointF point);

// The inverse of the page's view matrix (view space to page space), read
// from the page, which the caller then closes; "INVALID_TRANSFORM".
Result<AffineMatrix> view_to_page_matrix(const PdfiumApi& api, FPDF_PAGE page);

// The matrix mapping the unit square (origin at its lower left) onto a view
// rectangle, upright as displayed: its lower-left corner, lower-right and
// upper-left corners go through to_page. Also the text matrix of a point
// (one unit right and one unit up as displayed) when given a 1 x 1 box whose
// lower-left corner is the point.
AffineMatrix view_box_matrix(const AffineMatrix& to_page, PointF lower_left, PointF lower_right, PointF upper_left);
