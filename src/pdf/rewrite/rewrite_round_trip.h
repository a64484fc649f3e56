#pragma once
// The rewrite round trip: a change made at the object level to an open
// document. The document's current bytes (also the undo snapshot) are
// loaded into the object-level reader with the document's password, edited,
// written back encrypted as they were loaded, and reopened in PDFium in
// place of the old document, inside the edit protocol
// (pdf/history/edit_protocol.h). Engine thread, or for rewrite_bytes any
// thread that owns the bytes.

#include <functional>
#include <optional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

using ObjectEdit = std::function<Status(ObjectDocument&)>;

// Loads bytes with the password (load_for_rewrite), runs edit, and writes
// the document back (save_after_rewrite). Errors: "PDF_REWRITE_FAILED" from
// loading, saving and anything edit throws; edit's own errors unchanged.
Result<SharedBytes> rewrite_bytes(const SharedBytes& bytes, const std::optional<std::string>& password,
                                  const ObjectEdit& edit);

// The round trip as one edit of the open document, under the undo label:
// on success one history entry, the revision raised and the DocumentState
// answered. Every failure leaves the document, its history and its revision
// as they were. Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR" (no snapshot),
// those of rewrite_bytes, and PDFium's open errors for the rewritten bytes.
Result<Json> apply_rewrite_edit(Engine& engine, DocumentId id, std::string label, ObjectEdit edit);
