/*
 * Copies chosen pages of an open document into a new PDF, which is returned as bytes or written to
 * a path. extract_pages handles the path and leaves the copying to export_pages, which reads a
 * snapshot of the document rather than the open document itself. A separate helper turns sorted
 * page indices into readable ranges.
 */
#include "pdf/document/documents.h"
#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/pages/foreign_pages.h"
#include "pdf/pages/new_documents.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"
#include "pdf/pages/page_list.h"

std::string page_range_text(std::span<const uint32_t> sorted_pages) {
  std::string text;
  // Each round takes one run of consecutive indices and prints it counted from 1: 0, 1, 2, 4 gives
  // "1-3,5". A repeated index starts a new run.
  for (size_t i = 0; i < sorted_pages.size();) {
    size_t last = i;
    while (last + 1 < sorted_pages.size() && sorted_pages[last + 1] == sorted_pages[last] + 1) ++last;
    if (!text.empty()) text += ',';
    // Widened before adding 1, so that the largest uint32_t index does not wrap to 0.
    text += std::to_string(uint64_t{sorted_pages[i]} + 1);
    if (last > i) text += "-" + std::to_string(uint64_t{sorted_pages[last]} + 1);
    i = last + 1;
  }
  return text;
}

Result<SharedBytes> export_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));

  // The pages as they are now, unsaved changes included, copied at the
  // object level into a new document.
  auto snapshot = document_bytes((*document)->pdf);
  if (!snapshot) return fail(std::move(snapshot.error()));
  auto source = load_for_rewrite(std::move(*snapshot), (*document)->password);
  if (!source) return fail(std::move(source.error()));
  ObjectDocument fresh = new_pdf_document();
  auto copied = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    const size_t pages_read = source->qpdf().getAllPages().size();
    // The list was validated against the open document, so its indices fit qpdf's reading only if
    // both count the same number of pages.
    if (auto same = check_same_page_count(pages_read, (*document)->page_count()); !same) return same;
    copy_foreign_pages(fresh.qpdf(), source->qpdf(), *list);
    return {};
  });
  if (!copied) return fail(std::move(copied.error()));
  return save_after_rewrite(fresh);
}

Result<Json> extract_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages,
                           const std::string& path) {
  // Both path checks come before the export and the write after it, so a bad path costs no copying
  // and a failed export writes no file.
  if (auto named = require_output_path(path); !named) return fail(std::move(named.error()));
  if (!is_pdf_path(path)) return fail(command_error("NOT_A_PDF"));
  auto bytes = export_pages(engine, id, pages);
  if (!bytes) return fail(std::move(bytes.error()));
  if (auto written = write_file_atomic(path, (*bytes)->span()); !written) return fail(std::move(written.error()));
  return Json(nullptr);
}
