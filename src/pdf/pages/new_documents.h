#pragma once
// New PDF files made from pages: extracting, splitting and merging. None of
// these changes an open document or its history; extraction and splitting
// take the pages as they are at that moment, unsaved changes included.
// Engine thread only; the files are read and written inside the job.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/pages/split_plan.h"

// "1-3,5": the 1-based numbers of ascending page indices, consecutive pages
// as runs, joined by commas.
std::string page_range_text(std::span<const uint32_t> sorted_pages);

// The bytes of a new PDF of those pages (ascending, repeats dropped) of the
// open document, copied at the object level with their annotations and form
// fields. Errors: the page-list errors, "PDFIUM_UNAVAILABLE", "PDFIUM_ERROR"
// (no snapshot), "PDF_REWRITE_FAILED" (the object level cannot read or
// write the pages, or reads another number of pages than PDFium shows).
Result<SharedBytes> export_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages);

// Writes export_pages to path (an existing file is replaced). Errors:
// "EMPTY_PATH" (require_output_path) and "NOT_A_PDF" for a path not ending
// in ".pdf" (checked first), those of
// export_pages, "SAVE_FAILED". Answers null.
Result<Json> extract_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages,
                           const std::string& path);

// Writes one file per part into folder, named "<stem>-<n>[ <title>].pdf";
// a name that is taken gets " (2)", " (3)", ... before ".pdf", and no
// existing file is ever replaced, not even one created while the part was
// being written. Answers the written paths in part order. Errors:
// "EMPTY_PATH" and "FOLDER_NOT_FOUND" (checked first), "DOCUMENT_NOT_FOUND",
// "INVALID_RANGES", "NO_BOOKMARKS" (nothing written), then the errors of
// export_pages and "SAVE_FAILED" for a part (the files of earlier parts stay).
Result<Json> split_document(Engine& engine, DocumentId id, const SplitMode& mode, const std::string& folder);

// Joins the PDF files (at least two, no passwords) in order into output and
// opens it as a new document; answers its DocumentState. Every input is read
// before the output is written, so the output may be one of them. Errors:
// "NO_FILES", "EMPTY_PATH" and "NOT_A_PDF" (output), "PDFIUM_UNAVAILABLE",
// the reading and opening errors of an input, "PDFIUM_ERROR" (an input without pages),
// "PDF_REWRITE_FAILED" (the object level cannot read or copy an input, or
// reads another number of its pages than PDFium shows),
// "SAVE_FAILED" (nothing written on any of these), then the errors of
// opening the written file.
Result<Json> merge_files(Engine& engine, const std::vector<std::string>& inputs, const std::string& output);
