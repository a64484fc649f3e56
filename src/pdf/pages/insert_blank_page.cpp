/*
 * Inserts an empty page into an open document: the document, the index and both sides are checked
 * first, and only then does apply_pdfium_edit run the lambda in which PDFium creates the page.
 */
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/insert_pages.h"

bool is_valid_page_side(float side) { return side >= kMinPageSide && side <= kMaxPageSide; }

Result<Json> insert_blank_page(Engine& engine, DocumentId id, uint32_t at, float width, float height) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  if (at > (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  if (!is_valid_page_side(width) || !is_valid_page_side(height)) return fail(command_error("INVALID_PAGE_SIZE"));

  return apply_pdfium_edit(engine, id, "insert_blank_page", [&](OpenDocument& target, const SharedBytes&) -> Status {
    const PdfiumApi& api = target.pdf.api();
    // at was checked against the page count above, and PDFium counts pages in an int, so the cast
    // keeps its value.
    PdfiumPage page(api, api.FPDFPage_New(target.pdf.get(), static_cast<int>(at), width, height));
    if (!page) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create the page"));
    return {};
  });
}
