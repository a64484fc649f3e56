#pragma once
// Writing an open document to its file or to a new one. Engine thread only.

#include <optional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// Writes the document's complete current bytes (file_bytes: those a size
// reduction made while the document is still in that state, else PDFium's
// save) to path (save as) or, without a path, to the document's own file,
// through the atomic file write (an existing file keeps its permission
// bits). Temporary files that killed saves of the target left beside it are
// removed first (remove_leftover_temporaries). Marks the current state as
// saved and makes the target the document's file (path, name, file size); the
// revision and the history lists are not touched. Answers the DocumentState.
// Errors, each leaving the document and the target file as they were:
// "EMPTY_PATH" (an empty path given, checked first); "DOCUMENT_NOT_FOUND";
// "SAVE_AS_REQUIRED" (no path given and the document has none); "NOT_A_PDF"
// (the target's extension is not "pdf"); "PDFIUM_ERROR" (PDFium cannot
// produce the bytes); "SAVE_FAILED" with the system's text.
Result<Json> save_document(Engine& engine, DocumentId id, std::optional<std::string> path);
