#pragma once
// PDFium looks through the system's font folders the first time a page
// needs a font the document does not embed (the standard fonts included),
// which made the first render after start-up tens of milliseconds slower
// than every later one. Loading one page that uses such a font right after
// the library loads does that work before any document is opened. Engine
// thread only.

#include "pdf/engine/pdfium_api.h"

// Opens a one-page document held in memory whose page sets Helvetica
// without embedding it, loads the page and closes both. Does nothing visible;
// a failure only leaves the work to the first real page.
void warm_font_mapping(const PdfiumApi& api);
