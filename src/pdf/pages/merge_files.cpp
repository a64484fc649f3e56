#include "files/output_path.h"
#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/pages/new_documents.h"

#include "pdf/pages/foreign_pages.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

// One input file read for merging, with the number of pages PDFium shows.
struct MergeInput {
  std::string path;
  uint32_t shown_pages = 0;
  ObjectDocument objects;
};

// Reads the PDF file at path for merging: opened once in PDFium for the
// errors users know (a password, a damaged file, no pages) and the pages it
// shows, then at the object level.
Result<MergeInput> load_merge_input(const Engine& engine, const std::string& path) {
  auto bytes = read_pdf_file(path);
  if (!bytes) return fail(std::move(bytes.error()));
  int shown_pages = 0;
  {
    auto input = load_pdfium_document(engine, *bytes, std::nullopt);
    if (!input) return fail(std::move(input.error()));
    shown_pages = input->api().FPDF_GetPageCount(input->get());
    // An input without pages fails the merge instead of vanishing from it.
    if (shown_pages <= 0) {
      return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not copy the pages of " + path));
    }
  }
  auto objects = load_for_rewrite(std::move(*bytes), std::nullopt);
  if (!objects) return fail(std::move(objects.error()));
  return MergeInput{path, static_cast<uint32_t>(shown_pages), std::move(*objects)};
}

}  // namespace

Result<Json> merge_files(Engine& engine, const std::vector<std::string>& inputs, const std::string& output) {
  if (inputs.size() < 2) return fail(command_error("NO_FILES"));
  if (auto named = require_output_path(output); !named) return fail(std::move(named.error()));
  if (!is_pdf_path(output)) return fail(command_error("NOT_A_PDF"));
  auto api = require_pdfium(engine);
  if (!api) return fail(std::move(api.error()));

  // Every input stays loaded until the merged document is written, which
  // reads their stream data.
  std::vector<MergeInput> loaded;
  for (const std::string& path : inputs) {
    auto input = load_merge_input(engine, path);
    if (!input) return fail(std::move(input.error()));
    loaded.push_back(std::move(*input));
  }
  ObjectDocument merged = new_pdf_document();
  auto copied = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    for (MergeInput& input : loaded) {
      copy_all_foreign_pages(merged.qpdf(), input.objects.qpdf(), input.shown_pages, input.path);
    }
    return {};
  });
  if (!copied) return fail(std::move(copied.error()));
  auto bytes = save_after_rewrite(merged);
  if (!bytes) return fail(std::move(bytes.error()));
  if (auto written = write_file_atomic(output, (*bytes)->span()); !written) return fail(std::move(written.error()));
  return open_document(engine, *bytes, output, document_display_name(output), std::nullopt);
}
