#include "pdf/pages/page_box.h"

#include <algorithm>

Result<PageBox> read_page_box(const PdfiumApi& api, FPDF_PAGE page) {
  // The page's own CropBox and MediaBox alone would miss boxes the page
  // inherits from its parents, and a CropBox reaching beyond the MediaBox.
  FS_RECTF box{};
  if (!api.FPDF_GetPageBoundingBox(page, &box)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not read the page's box"));
  }
  return PageBox{std::min(box.left, box.right), std::min(box.bottom, box.top), std::max(box.left, box.right),
                 std::max(box.bottom, box.top)};
}

int page_quarter_turns(const PdfiumApi& api, FPDF_PAGE page) {
  const int turns = api.FPDFPage_GetRotation(page);
  return turns >= 0 && turns <= 3 ? turns : 0;
}
