#include "pdf/pages/page_box.h"

#include <algorithm>

Result<PageBox> read_page_box(const PdfiumApi& api, FPDF_PAGE page) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!api.FPDFPage_GetCropBox(page, &x0, &y0, &x1, &y1) && !api.FPDFPage_GetMediaBox(page, &x0, &y0, &x1, &y1)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not read the page's box"));
  }
  return PageBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

int page_quarter_turns(const PdfiumApi& api, FPDF_PAGE page) {
  const int turns = api.FPDFPage_GetRotation(page);
  return turns >= 0 && turns <= 3 ? turns : 0;
}
