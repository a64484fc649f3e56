#pragma once
// The redaction job ("pdf-redact"): scrubs a snapshot of the document on
// the worker thread, page by page, and hands the result to the commit.

#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/document/open_document.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/redact/redaction_marks.h"

// The job body: {"result": ApplyResult}. Progress (0, n + 1) once the marks
// are grouped, then (i + 1, n + 1) after each of the n marked pages; the
// cancel flag is read before each page and before the commit is queued.
// Errors: the snapshot's ("DOCUMENT_NOT_FOUND", "PDFIUM_ERROR"),
// "PAGE_OUT_OF_RANGE", "NO_MARKS", "PDF_REWRITE_FAILED", "INVALID_COLOR",
// "CANCELLED" and the commit's.
Result<Json> apply_redactions(JobContext& context, DocumentId doc, const std::vector<Mark>& marks,
                              const ApplyOptions& options);
