#pragma once
// A shared read-only object-level parse of an open document's current
// state, for listing commands (form fields, annotations) that may be called
// many times for the same revision. Engine thread only.

#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_view_cache.h"

// The cached view when one exists for the document's current revision;
// otherwise the document's bytes parsed with its current password, which
// then replace any older view of the same document (at most two views are
// kept). Readers must not change the view, and must not hand it to another
// thread. Errors: "DOCUMENT_NOT_FOUND"; "PDFIUM_ERROR" when PDFium cannot
// save the document; "PDF_PARSE_FAILED" from load_for_edit. A failure leaves
// the cache as it was.
Result<ObjectView> load_object_view(Engine& engine, DocumentId id);
