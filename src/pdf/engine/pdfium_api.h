#pragma once
// PDFium's functions as a table of pointers bound once when the library is
// loaded. Each area of the program lists the functions it calls in its own
// pdfium_functions_*.inc file; a function missing from the library makes the
// whole load fail with its name, except those listed as optional, which stay
// null when missing. Every call happens on the engine thread.

#include "pdf/engine/pdfium_types.h"

#include "pdf/engine/pdfium_functions_content.inc"
#include "pdf/engine/pdfium_functions_core.inc"
#include "pdf/engine/pdfium_functions_edit.inc"
#include "pdf/engine/pdfium_functions_fonts.inc"
#include "pdf/engine/pdfium_functions_layout.inc"
#include "pdf/engine/pdfium_functions_navigation.inc"
#include "pdf/engine/pdfium_functions_pages.inc"
#include "pdf/engine/pdfium_functions_render.inc"
#include "pdf/engine/pdfium_functions_text.inc"

#define QV_PDFIUM_ALL_FUNCTIONS(X)  \
  QV_PDFIUM_CORE_FUNCTIONS(X)       \
  QV_PDFIUM_RENDER_FUNCTIONS(X)     \
  QV_PDFIUM_TEXT_FUNCTIONS(X)       \
  QV_PDFIUM_NAVIGATION_FUNCTIONS(X) \
  QV_PDFIUM_EDIT_FUNCTIONS(X)       \
  QV_PDFIUM_CONTENT_FUNCTIONS(X)    \
  QV_PDFIUM_PAGES_FUNCTIONS(X)      \
  QV_PDFIUM_LAYOUT_FUNCTIONS(X)     \
  QV_PDFIUM_FONT_FUNCTIONS(X)

// Bound when the library has them; null otherwise.
#define QV_PDFIUM_OPTIONAL_FUNCTIONS(X) QV_PDFIUM_CONTENT_OPTIONAL_FUNCTIONS(X)

struct PdfiumApi {
#define QV_DECLARE_PDFIUM_POINTER(name, result, params) result(*name) params = nullptr;
  QV_PDFIUM_ALL_FUNCTIONS(QV_DECLARE_PDFIUM_POINTER)
  QV_PDFIUM_OPTIONAL_FUNCTIONS(QV_DECLARE_PDFIUM_POINTER)
#undef QV_DECLARE_PDFIUM_POINTER
};
