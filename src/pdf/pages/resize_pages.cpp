#include <cmath>

#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/annotation_geometry.h"
#include "pdf/pages/insert_pages.h"
#include "pdf/pages/page_box.h"
#include "pdf/pages/page_boxes.h"
#include "pdf/pages/page_list.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"

namespace {

// The smaller of two ratios; one that is not a number gives way to the
// other. A box without area gives no finite scale: its content is then only
// moved, never scaled to infinity.
float fitting_scale(float a, float b) {
  float scale = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
  return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

// Resizes one page of pdf through PDFium; answers the matrix that took its
// content from the old box into the new one.
Result<AffineMatrix> resize_page(const PdfiumApi& api, FPDF_DOCUMENT pdf, int index, float width, float height) {
  AffineMatrix moved;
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
    moved = {s, 0, 0, s, (w - box->width() * s) * 0.5f - box->left * s, (h - box->height() * s) * 0.5f - box->bottom * s};
    const FS_MATRIX matrix{moved.a, moved.b, moved.c, moved.d, moved.e, moved.f};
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
  return moved;
}

// The pages' annotations moved as their content was, at the object level.
// A document the object level cannot read (PDFium opened it, qpdf cannot
// decrypt it) keeps them where they were, as resizing always did.
Result<SharedBytes> move_annotations(const SharedBytes& resized, const std::optional<std::string>& password,
                                     const std::vector<uint32_t>& pages, const std::vector<AffineMatrix>& matrices,
                                     uint32_t shown_pages) {
  auto objects = load_for_rewrite(resized, password);
  if (!objects) return resized;
  auto moved = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    const std::vector<QPDFObjectHandle> all = objects->qpdf().getAllPages();
    if (auto same = check_same_page_count(all.size(), shown_pages); !same) return same;
    for (size_t i = 0; i < pages.size(); ++i) transform_page_annotations(all[pages[i]], matrices[i]);
    return {};
  });
  if (!moved) return fail(std::move(moved.error()));
  return save_after_rewrite(*objects);
}

}  // namespace

Result<Json> resize_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, float width,
                          float height) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (!is_valid_page_side(width) || !is_valid_page_side(height)) return fail(command_error("INVALID_PAGE_SIZE"));

  // PDFium resizes a private copy; then the object level moves the
  // annotations the same way, and the result replaces the document.
  return apply_bytes_edit(engine, id, "resize_pages",
                          [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
                            auto copy = load_pdfium_document(engine, snapshot, document.password);
                            if (!copy) return fail(std::move(copy.error()));
                            std::vector<AffineMatrix> matrices;
                            for (uint32_t index : *list) {
                              auto moved = resize_page(copy->api(), copy->get(), static_cast<int>(index), width, height);
                              if (!moved) return fail(std::move(moved.error()));
                              matrices.push_back(*moved);
                            }
                            auto resized = document_bytes(*copy);
                            if (!resized) return fail(std::move(resized.error()));
                            return move_annotations(*resized, document.password, *list, matrices,
                                                    document.page_count());
                          });
}
