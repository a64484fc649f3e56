#pragma once
// Where the program's own files are looked for: registered at start-up as a
// shared state, read by the application information commands.

#include "pdf/engine/pdfium_loader.h"

struct AppResources {
  PdfiumSearch pdfium;
};
