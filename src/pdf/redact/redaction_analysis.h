#pragma once
// Which marked pages scrubbing cannot redact exactly, and why: the
// scrubber's dry run on a private copy of the document.

#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/redact/redaction_marks.h"

// [{"page", "reasons"}] in page order, pages without a reason left out.
// Reasons, in this order: "content" (the page's content cannot be read),
// "text" (text operations that would be removed whole), "image" (images that
// would be removed whole). The open document is not changed. Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "NO_MARKS", "PDFIUM_ERROR",
// "PDF_REWRITE_FAILED". Engine thread.
Result<Json> analyze_redactions(Engine& engine, DocumentId doc, const std::vector<Mark>& marks);
