#pragma once
// The comparison report job ("pdf_compare_report_start", worker
// "pdf-compare-report"): lays out the summary of a CompareResult the
// interface hands back, renders the pages of every page pair through the
// engine (priority 3, one at a time, as JPEG at 1.25 pixels per point),
// builds the PDF and writes it in one atomic replacement. It never compares
// again and never changes the documents.

#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/compare/compare_result.h"
#include "pdf/compare/report/report_layout.h"
#include "pdf/jobs/job_worker.h"

inline constexpr float kReportRenderScale = 1.25f;
inline constexpr int kReportJpegQuality = 82;

struct ReportRequest {
  DocumentId a = 0;
  DocumentId b = 0;
  std::vector<Change> changes;
  ReportLabels labels;
  std::string path;
};

// Reads "labels": "title", "original", "revised", "summary", "page",
// "nameA" and "nameB" required texts, "kinds" an optional object of texts.
std::expected<ReportLabels, std::string> read_report_labels(const Json& value);

// One page of a document rendered and encoded for the report. The page is
// checked against the document's current pages first ("PAGE_OUT_OF_RANGE"),
// since the indices come from the interface. Errors also
// "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "CANCELLED" (the engine dropped the
// job), "WRITE_FAILED" (the JPEG encoder).
Result<ReportImage> report_page_image(EngineQueue& queue, DocumentId doc, uint32_t page);

// Progress {k, pairs} per pair page; cancelled before each pair and before
// the document is built. The "done" outcome is {"result": path}.
Result<Json> compare_report_job(JobContext& job, const ReportRequest& request);
