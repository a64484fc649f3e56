#include "pdf/document/documents.h"
#include "files/pdf_file.h"
#include "pdf/pages/new_documents.h"
#include "pdf/pages/page_list.h"

std::string page_range_text(std::span<const uint32_t> sorted_pages) {
  std::string text;
  for (size_t i = 0; i < sorted_pages.size();) {
    size_t last = i;
    while (last + 1 < sorted_pages.size() && sorted_pages[last + 1] == sorted_pages[last] + 1) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(uint64_t{sorted_pages[i]} + 1);
    if (last > i) text += "-" + std::to_string(uint64_t{sorted_pages[last]} + 1);
    i = last + 1;
  }
  return text;
}

Result<SharedBytes> export_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  auto api = require_pdfium(engine);
  if (!api) return fail(std::move(api.error()));
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));

  FPDF_DOCUMENT created = (*api)->FPDF_CreateNewDocument();
  if (!created) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create a document"));
  PdfiumDocument fresh(**api, created, nullptr);
  const std::string ranges = page_range_text(*list);
  if (!(*api)->FPDF_ImportPages(fresh.get(), (*document)->pdf.get(), ranges.c_str(), 0)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not copy the pages"));
  }
  return document_bytes(fresh);
}

Result<Json> extract_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages,
                           const std::string& path) {
  if (!is_pdf_path(path)) return fail(command_error("NOT_A_PDF"));
  auto bytes = export_pages(engine, id, pages);
  if (!bytes) return fail(std::move(bytes.error()));
  if (auto written = write_file_atomic(path, (*bytes)->span()); !written) return fail(std::move(written.error()));
  return Json(nullptr);
}
