#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_list.h"
#include "pdf/rewrite/page_tree_check.h"

Result<Json> delete_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (list->size() >= (*get_document(engine, id))->page_count()) {
    return fail(command_error("CANNOT_DELETE_ALL_PAGES"));
  }
  // PDFium's deletion walks /Kids without checking what it finds.
  if (auto tree = check_open_page_tree(engine, id, "PDFIUM_ERROR"); !tree) return fail(std::move(tree.error()));

  return apply_pdfium_edit(
      engine, id, "delete_pages", [&](OpenDocument& document, const SharedBytes&) -> Status {
        const PdfiumApi& api = document.pdf.api();
        FPDF_DOCUMENT pdf = document.pdf.get();
        // Highest first, so that the indices still to be deleted do not move.
        for (auto index = list->rbegin(); index != list->rend(); ++index) {
          const int page_index = static_cast<int>(*index);
          PdfiumPage page(api, api.FPDF_LoadPage(pdf, page_index));
          const int count_before = api.FPDF_GetPageCount(pdf);
          if (page) api.FPDFPage_Delete(pdf, page_index);
          if (!page || api.FPDF_GetPageCount(pdf) != count_before - 1) {
            return fail(error_from_pdfium("PDFIUM_ERROR",
                                          "PDFium could not delete page " + std::to_string(page_index)));
          }
        }
        return {};
      });
}
