#pragma once
// The report of hidden information and its removal ("sanitize", one
// undoable step). Engine thread.

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/redact/hidden_info.h"

// The counts of every category; the document is not touched. Errors:
// "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "PDF_REWRITE_FAILED".
Result<Json> hidden_info_report(Engine& engine, DocumentId id);

// Removes the chosen categories and answers {"state", "removed"}. Errors:
// "NOTHING_TO_REMOVE" (before anything else), then those of the rewrite
// round trip; every failure leaves the document as it was.
Result<Json> sanitize_document(Engine& engine, DocumentId id, const SanitizeOptions& options);
