#pragma once
// Reopening a snapshot of a document (undo, redo, restoring after a failed
// change, installing rewritten bytes). Engine thread only.

#include <optional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"

struct ReloadedDocument {
  PdfiumDocument pdf;
  // The open password the bytes were loaded with; none when the reopened
  // document is not encrypted.
  std::optional<std::string> password;
  // See open_password_required (pdf/document/documents.h).
  bool password_required = false;
};

// Loads bytes as a new PDFium document for document id, trying the known
// passwords in turn: the current password, none, then every password of the
// document from the newest to the oldest (each tried once). The open document
// is not touched; install_reloaded puts the result in place.
// Errors: "DOCUMENT_NOT_FOUND"; when every candidate is refused for its
// password, the last "PASSWORD_REQUIRED" or "PASSWORD_INCORRECT"; any other
// load error at once ("NOT_A_PDF", "UNSUPPORTED_SECURITY", "OPEN_FAILED",
// "PDFIUM_UNAVAILABLE", ...).
Result<ReloadedDocument> reload_document(Engine& engine, DocumentId id, const SharedBytes& bytes);

// Replaces the document's PDFium document (the old one is closed) and its
// current password. The caller then calls mark_document_changed.
void install_reloaded(OpenDocument& document, ReloadedDocument reloaded);
