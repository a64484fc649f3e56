#pragma once
// The DOCX, Markdown and HTML exports: each selected page's content read on
// the engine (priority 3, one page at a time), rebuilt into its layout on
// the worker, then the one file written at the end (for Markdown, the
// pictures first, into a folder beside the text). Nothing is written when
// the export is cancelled or a page cannot be read.

#include <filesystem>
#include <vector>

#include "lib/command_error.h"
#include "pdf/convert/export_document.h"

// The written files: the pictures in order and then the Markdown file, or
// the one DOCX or HTML file. Errors: those of the page reads, "CANCELLED",
// "ENCODE_FAILED", "WRITE_FAILED" (with the file system's text).
Result<std::vector<std::filesystem::path>> export_layout(JobContext& job, const ExportRequest& request,
                                                         const std::vector<uint32_t>& pages,
                                                         const std::filesystem::path& export_path);
