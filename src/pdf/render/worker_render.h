#pragma once
// Whole-page renders for background jobs (recognition, export, redaction,
// comparison): plain B, G, R, A pixels without a header, outside the render
// cache, since such images are used once and may be far larger than the
// interface's. Engine thread only: workers reach it through an engine job.

#include <cstdint>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/engine/engine.h"

struct PageImage {
  // Both at least 1.
  uint32_t width = 0;
  uint32_t height = 0;
  // width x height x 4 bytes B, G, R, A, rows from the top, no row gaps.
  Bytes pixels;
};

// Renders the page on white with annotations and form fields. The scale is
// not checked: callers choose one that keeps the image bounded; an image
// PDFium cannot allocate gives "PDFIUM_ERROR". Other errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<PageImage> render_page_bgra(Engine& engine, DocumentId doc, uint32_t page, float scale);

// render_page_bgra into an image whose pixel buffer is reused: for workers
// that render page after page. Same errors; on an error the image holds
// nothing usable.
Status render_page_bgra_into(Engine& engine, DocumentId doc, uint32_t page, float scale, PageImage& image);

// The one drawing of a whole page for jobs, shared by the engine and the page
// helper processes (which open the same bytes): page page_index of pdf,
// whose size is size (as the engine read it when the document was opened or
// changed), at scale, on white with annotations and form fields, into
// image's reused buffer. extra_flags as draw_page (kFpdfReverseByteOrder
// for R, G, B, A). Errors: "PDFIUM_ERROR". Thread owning pdf only.
Status draw_whole_page(const PdfiumDocument& pdf, uint32_t page_index, const PageSize& size, float scale,
                       int extra_flags, PageImage& image);

// Removes the gap at the end of each row: bytes holds rows of equal stride
// (its length divided by rows); each keeps its first row_bytes. Returns the
// buffer itself, uncopied, when there is no gap or no row. A stride shorter
// than row_bytes leaves the missing tail of each row zero.
Bytes strip_row_padding(Bytes bytes, size_t row_bytes, size_t rows);
