/*
 * Loads a page's text from a copy with its rotation removed when the page has one, and works out
 * which way a character runs in view space.
 */
#include "pdf/text/unturned_text_page.h"

UnturnedTextPage::UnturnedTextPage(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, FPDF_PAGE page) {
  if (api.FPDFPage_GetRotation(page) != 0) {
    if (FPDF_DOCUMENT created = api.FPDF_CreateNewDocument()) {
      scratch_.emplace(api, created, nullptr);
      const int pages[] = {static_cast<int>(index)};
      // The one imported page goes to position 0, so the copy is loaded as page 0 whatever index
      // is.
      if (api.FPDF_ImportPagesByIndex(scratch_->get(), document, pages, 1, 0)) {
        copy_.emplace(api, api.FPDF_LoadPage(scratch_->get(), 0));
        if (*copy_) {
          // The turn must be gone before the text page is loaded, since PDFium orders the
          // characters during that load.
          api.FPDFPage_SetRotation(copy_->get(), 0);
          text_.emplace(api, api.FPDFText_LoadPage(copy_->get()));
          if (*text_) return;
          text_.reset();
        }
        copy_.reset();
      }
      // Reached after the copied page is released, because a page must be closed before its
      // document.
      scratch_.reset();
    }
  }
  text_.emplace(api, api.FPDFText_LoadPage(page));
}

BaselineTurn character_turn(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, const PageMatrix& view) {
  FS_MATRIX m{};
  if (!api.FPDFText_GetMatrix(text, index, &m)) return 0;
  // The baseline runs along the matrix's first column in page space.
  return baseline_turn(view.a * m.a + view.c * m.b, view.b * m.a + view.d * m.b);
}
