#include <cmath>

#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/insert_pages.h"
#include "pdf/pages/page_box.h"
#include "pdf/pages/page_boxes.h"
#include "pdf/pages/page_list.h"

namespace {

// The smaller of two ratios; one that is not a number gives way to the
// other. A box without area gives no finite scale: its content is then only
// moved, never scaled to infinity.
float fitting_scale(float a, float b) {
  float scale = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
  return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

Status resize_page(const PdfiumApi& api, FPDF_DOCUMENT pdf, int index, float width, float height) {
  {
    PdfiumPage page(api, api.FPDF_LoadPage(pdf, index));
    if (!page) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(index)));
    auto box = read_page_box(api, page.get());
    if (!box) return fail(std::move(box.error()));
    const bool sideways = page_quarter_turns(api, page.get()) % 2 == 1;
    const float w = sideways ? height : width;
    const float h = sideways ? width : height;
    const float s = fitting_scale(w / box->width(), h / box->height());

    api.FPDFPage_SetMediaBox(page.get(), 0, 0, w, h);
    api.FPDFPage_SetCropBox(page.get(), 0, 0, w, h);
    const FS_MATRIX matrix{s, 0, 0, s, (w - box->width() * s) * 0.5f - box->left * s,
                           (h - box->height() * s) * 0.5f - box->bottom * s};
    const FS_RECTF clip{0, h, w, 0};
    // PDFium refuses to transform a page without content (no /Contents, or
    // one it cannot read); such a page shows nothing to move, and its new
    // boxes are all it needs.
    if (!api.FPDFPage_TransFormWithClip(page.get(), &matrix, &clip) && api.FPDFPage_CountObjects(page.get()) > 0) {
      return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not transform page " + std::to_string(index)));
    }
  }
  // Loading the page again lets PDFium pick up the changed content.
  PdfiumPage reloaded(api, api.FPDF_LoadPage(pdf, index));
  if (!reloaded) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(index)));
  return {};
}

}  // namespace

Result<Json> resize_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, float width,
                          float height) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (!is_valid_page_side(width) || !is_valid_page_side(height)) return fail(command_error("INVALID_PAGE_SIZE"));

  return apply_pdfium_edit(engine, id, "resize_pages", [&](OpenDocument& document, const SharedBytes&) -> Status {
    for (uint32_t index : *list) {
      if (auto resized = resize_page(document.pdf.api(), document.pdf.get(), static_cast<int>(index), width, height);
          !resized) {
        return resized;
      }
    }
    return {};
  });
}
