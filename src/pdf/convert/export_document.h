#pragma once
// The export of pages to files, run by the worker thread "pdf-export": one
// image file per page (PNG, JPEG, WebP), one text file, or one DOCX,
// Markdown (with its pictures) or HTML file rebuilt from the page layout
// (layout_export.h). Pages are read through engine jobs of priority 3, in
// selection order; images are encoded and written on the worker while the
// engine draws the next page. Long image and text exports take pages from
// page helper processes as well (export_helpers.h, page_text_reads.h), with
// the same output. The document is never changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/convert/page_export.h"
#include "pdf/jobs/job_worker.h"

struct ExportRequest {
  DocumentId doc = 0;
  ExportKind kind = ExportKind::png;
  std::optional<uint32_t> dpi;
  std::optional<uint8_t> quality;
  // Absent or empty: every page.
  std::optional<std::vector<uint32_t>> pages;
  // As the user chose it; the kind's extension is added when missing.
  std::filesystem::path path;
  // Page helper processes for an image export; none: as many as the machine
  // has cores to spare for (export_helpers.h). Set by tests, never by the
  // command.
  std::optional<unsigned> helpers;
};

// The written files in order, or the error that ends the export
// ("CANCELLED" when the cancel flag was seen: the image files written so
// far are then deleted). Sends the progress events itself.
Result<std::vector<std::filesystem::path>> export_document(JobContext& job, const ExportRequest& request);

// The job body: the outcome of "done" ({"outputs", "state": null,
// "skipped": 0}) or the error of export_document.
Result<Json> export_job(JobContext& job, const ExportRequest& request);

// Deletes each file, ignoring every failure.
void remove_outputs(const std::vector<std::filesystem::path>& paths);
