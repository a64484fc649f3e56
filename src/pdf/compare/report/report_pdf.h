#pragma once
// The comparison report as a PDF file: every ReportPage drawn into a
// landscape A4 page, text in the installed sans-serif fonts embedded once
// each as subsets, page images as JPEG streams stored byte for byte.

#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/compare/report/report_layout.h"
#include "pdf/fonts/font_runs.h"

// The bytes of the new file. A text some of whose characters no installed
// font has is drawn without them, one with no such character at all is left
// out. Errors: "FONT_UNAVAILABLE" when no font can draw the report's text
// (the report would be blank), the errors of embed_type0_font,
// "RANDOM_UNAVAILABLE" (file identifier), "WRITE_FAILED" (the writer).
Result<SharedBytes> build_report_pdf(const std::vector<ReportPage>& pages, const std::vector<ReportImage>& images);

// The same over the given candidate fonts (tests choose them).
Result<SharedBytes> build_report_pdf(const std::vector<ReportPage>& pages, const std::vector<ReportImage>& images,
                                     const FontCandidates& fonts);
