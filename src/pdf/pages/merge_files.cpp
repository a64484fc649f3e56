#include <numeric>

#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/pages/new_documents.h"

namespace {

// Appends every page of the PDF file at path to the end of merged.
Status append_file(const Engine& engine, PdfiumDocument& merged, const std::string& path) {
  auto bytes = read_pdf_file(path);
  if (!bytes) return fail(std::move(bytes.error()));
  auto input = load_pdfium_document(engine, std::move(*bytes), std::nullopt);
  if (!input) return fail(std::move(input.error()));
  const PdfiumApi& api = merged.api();
  // An input without pages is given [0], which PDFium refuses: such a file
  // fails the merge instead of vanishing from it.
  std::vector<int> indices(std::max(api.FPDF_GetPageCount(input->get()), 1));
  std::iota(indices.begin(), indices.end(), 0);
  if (!api.FPDF_ImportPagesByIndex(merged.get(), input->get(), indices.data(),
                                   static_cast<unsigned long>(indices.size()),
                                   api.FPDF_GetPageCount(merged.get()))) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not copy the pages of " + path));
  }
  return {};
}

}  // namespace

Result<Json> merge_files(Engine& engine, const std::vector<std::string>& inputs, const std::string& output) {
  if (inputs.size() < 2) return fail(command_error("NO_FILES"));
  if (!is_pdf_path(output)) return fail(command_error("NOT_A_PDF"));
  auto api = require_pdfium(engine);
  if (!api) return fail(std::move(api.error()));

  SharedBytes bytes;
  {
    FPDF_DOCUMENT created = (*api)->FPDF_CreateNewDocument();
    if (!created) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create a document"));
    PdfiumDocument merged(**api, created, nullptr);
    for (const std::string& path : inputs) {
      if (auto appended = append_file(engine, merged, path); !appended) return fail(std::move(appended.error()));
    }
    auto saved = document_bytes(merged);
    if (!saved) return fail(std::move(saved.error()));
    bytes = std::move(*saved);
  }
  if (auto written = write_file_atomic(output, bytes->span()); !written) return fail(std::move(written.error()));
  return open_document(engine, bytes, output, document_display_name(output), std::nullopt);
}
