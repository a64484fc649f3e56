#pragma once
// The redaction search job ("pdf-redact-find") and the rectangles of a text
// selection, on top of redaction_find.h.

#include <cstdint>
#include <utility>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/document/open_document.h"
#include "pdf/engine/engine.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/redact/find/redaction_find.h"

// The search stops after the page that takes the result beyond this many
// marks; that page's marks are all kept and "truncated" is true.
inline constexpr size_t kFindMarkLimit = 20000;

// The job body: {"result": [marks], "truncated": bool}. A query without
// matchers and without a non-blank text answers an empty result at once,
// without looking at the document. Otherwise the pages (all when none are
// given) are searched in order, the cancel flag checked before each; their
// texts are read by engine jobs of priority 3 (a few ahead) and, for long
// selections, by text helper processes too (page_text_reads.h), and matched
// on the job's thread. The values that text fields, combo boxes and list
// boxes show in their widgets are searched with their pages (read once, by
// an engine job of priority 3); a value found marks the whole widget. Errors: "INVALID_PATTERN", "DOCUMENT_NOT_FOUND",
// "PAGE_OUT_OF_RANGE", "NO_PAGES", "PDFIUM_ERROR", "CANCELLED".
Result<Json> find_redactions(JobContext& context, DocumentId doc, const FindQuery& query);

// "pdf_redact_rects": the rectangles of character ranges of a page's text.
// Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<Json> selection_rects(Engine& engine, DocumentId doc, uint32_t page,
                             const std::vector<std::pair<uint32_t, uint32_t>>& ranges);
