#pragma once
// View space: points at scale 1, origin at the top left of the page as
// displayed (its /Rotate and page box applied), y growing downwards. The
// page-to-view matrix maps a point (x, y) of the page's PDF user space to
// (a*x + c*y + e, b*x + d*y + f).

#include "lib/rect.h"
#include "pdf/engine/pdfium_api.h"

struct PageMatrix {
  float a = 1, b = 0, c = 0, d = -1, e = 0, f = 0;
};

// Derived from PDFium's page-to-device conversion at 64 device units per
// point, so exact to 1/64 point. Falls back to a plain vertical flip when
// PDFium cannot convert. Engine thread only.
PageMatrix page_view_matrix(const PdfiumApi& api, FPDF_PAGE page);

// The view-space rectangle around the four mapped corners of a page-space
// rectangle; rotated pages give axis-aligned boxes.
Rect transform_rect(const PageMatrix& matrix, float left, float bottom, float right, float top);
