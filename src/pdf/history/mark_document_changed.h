#pragma once
// The bookkeeping after every change of a document's content. Engine thread
// only.

#include "lib/command_error.h"
#include "pdf/engine/engine.h"

// Raises the document's revision by one, reads its page sizes again from the
// current PDFium document and drops what other parts cached about its old
// content. Call it after every change of the PDFium document, also after a
// failed change was rolled back. Errors: "DOCUMENT_NOT_FOUND".
Status mark_document_changed(Engine& engine, DocumentId id);
