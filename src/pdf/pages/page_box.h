#pragma once
// A page's visible box as PDFium shows it. Engine thread only.

#include "lib/command_error.h"
#include "pdf/engine/pdfium_api.h"

struct PageBox {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  float width() const { return right - left; }
  float height() const { return top - bottom; }
};

// The box the page is displayed with, as every other command reads it: its
// CropBox clipped to its MediaBox, each taken from the page or inherited
// from the page tree (no MediaBox anywhere gives Letter), with left <= right
// and bottom <= top. "PDFIUM_ERROR" when PDFium cannot give it.
Result<PageBox> read_page_box(const PdfiumApi& api, FPDF_PAGE page);

// The page's rotation in quarter turns clockwise; anything outside 0..3 is 0.
int page_quarter_turns(const PdfiumApi& api, FPDF_PAGE page);
