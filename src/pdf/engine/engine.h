#pragma once
// The state owned by the engine thread: the PDF library, the open documents
// and the caches. Only the engine thread touches it, so it has no locks.

#include <cstdint>
#include <map>
#include <string>

#include "pdf/document/open_document.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/rewrite/object_view_cache.h"
#include "pdf/render/render_cache.h"

struct Engine {
  // The bound library, or null with the load failure's text in pdfium_error.
  const PdfiumApi* pdfium = nullptr;
  std::string pdfium_error;
  std::map<DocumentId, OpenDocument> documents;
  // Finished render replies, 192 MiB at most.
  RenderCache render_cache;
  DocumentId next_id = 1;
  // Shared object-level parses for listing commands (load_object_view).
  ObjectViewCache object_views;
};
