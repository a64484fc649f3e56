#pragma once
// The comparison job ("pdf_compare_start", worker "pdf-compare"): reads the
// words of every page of both documents, aligns the pages, finds the word
// changes of each pair and, with visual on, the regions where the rendered
// pages differ. Every read is one engine job of priority 3.

#include "lib/command_error.h"
#include "pdf/compare/compare_result.h"
#include "pdf/jobs/job_worker.h"

// Progress: {0, total} first, then one step per page of a, per page of b
// and (visual on) per pair holding both pages; total = pagesA + pagesB
// (+ min(pagesA, pagesB) with visual). Cancelled before each page read and
// before each pair's visual step. With visual on the changes are ordered by
// order_changes; otherwise they keep the pairs' and the words' order.
Result<CompareResult> compare_documents(JobContext& job, DocumentId a, DocumentId b, bool visual);

// The job body: {"result": CompareResult} for the "done" event.
Result<Json> compare_job(JobContext& job, DocumentId a, DocumentId b, bool visual);
