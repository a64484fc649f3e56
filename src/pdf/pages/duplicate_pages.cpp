#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_list.h"

Result<Json> duplicate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));

  return apply_pdfium_edit(
      engine, id, "duplicate_pages", [&](OpenDocument& document, const SharedBytes& snapshot) -> Status {
        // The copies come from a separate document opened from the snapshot
        // (the same content), so that every page is copied as it was.
        auto source = load_pdfium_document(engine, snapshot, document.password);
        if (!source) return fail(error_from_pdfium("PDFIUM_ERROR", source.error().message));
        const PdfiumApi& api = document.pdf.api();
        // Highest first: the indices at or below the page being copied have not
        // moved yet, so each copy lands right after its page.
        for (auto index = list->rbegin(); index != list->rend(); ++index) {
          const int page_index = static_cast<int>(*index);
          if (!api.FPDF_ImportPagesByIndex(document.pdf.get(), source->get(), &page_index, 1,
                                           page_index + 1)) {
            return fail(error_from_pdfium("PDFIUM_ERROR",
                                          "PDFium could not copy page " + std::to_string(page_index)));
          }
        }
        return {};
      });
}
