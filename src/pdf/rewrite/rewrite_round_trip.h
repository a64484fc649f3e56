#pragma once
// The rewrite round trip of an open document, up to the point where the
// result replaces it: take the document's bytes from PDFium (also the undo
// snapshot), load them at the object level with the document's password,
// let edit change objects, write them back encrypted as loaded, and open
// the result in PDFium with the same password. The open document is not
// touched: the caller puts the new PDFium document in place, records the
// history entry with the snapshot and marks the document changed (the edit
// protocol). Engine thread only.

#include <functional>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

struct RewrittenDocument {
  // The document's bytes before the change.
  SharedBytes snapshot;
  // The rewritten document, opened with the document's password.
  PdfiumDocument pdf;
};

// Errors: "DOCUMENT_NOT_FOUND"; "PDFIUM_ERROR" when the snapshot cannot be
// taken; "PDF_REWRITE_FAILED" from loading, from saving and from anything
// edit throws; edit's own errors unchanged; PDFium's open errors for the
// rewritten bytes (load_pdfium_document).
Result<RewrittenDocument> rewrite_document(Engine& engine, DocumentId id,
                                           const std::function<Status(ObjectDocument&)>& edit);
