#include <algorithm>
#include <numeric>
#include <variant>

#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "pdf/images/loaded_image.h"
#include "pdf/pages/insert_pages.h"

namespace {

// One file of the call, read before the document is touched.
using InsertSource = std::variant<SharedBytes, LoadedImage>;

Result<std::vector<InsertSource>> prepare_sources(const std::vector<std::string>& paths) {
  std::vector<InsertSource> sources;
  sources.reserve(paths.size());
  for (const std::string& path : paths) {
    if (is_pdf_path(path)) {
      auto bytes = read_pdf_file(path);
      if (!bytes) return fail(std::move(bytes.error()));
      sources.emplace_back(std::move(*bytes));
    } else {
      auto image = load_image_file(path);
      if (!image) return fail(std::move(image.error()));
      sources.emplace_back(std::move(*image));
    }
  }
  return sources;
}

// Inserts every page of a PDF at index; answers how many.
Result<uint32_t> insert_pdf(const Engine& engine, OpenDocument& target, const SharedBytes& bytes, int index,
                            const std::optional<std::string>& password) {
  auto source = load_pdfium_document(engine, bytes, password);
  if (!source) return fail(std::move(source.error()));
  const PdfiumApi& api = target.pdf.api();
  const int count = api.FPDF_GetPageCount(source->get());
  if (count <= 0) return 0u;
  std::vector<int> indices(static_cast<size_t>(count));
  std::iota(indices.begin(), indices.end(), 0);
  if (!api.FPDF_ImportPagesByIndex(target.pdf.get(), source->get(), indices.data(),
                                   static_cast<unsigned long>(count), index)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not copy the pages"));
  }
  return static_cast<uint32_t>(count);
}

// Inserts a page at index that the image fills.
Status insert_image_page(OpenDocument& target, const LoadedImage& image, int index) {
  const PdfiumApi& api = target.pdf.api();
  const ImagePageSize size = image_page_size(image.width, image.height);
  {
    PdfiumPage created(api, api.FPDFPage_New(target.pdf.get(), index, size.width, size.height));
    if (!created) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create the page"));
  }
  auto object = create_image_object(target.pdf, image);
  if (!object) return fail(std::move(object.error()));
  api.FPDFPageObj_Transform(object->get(), size.width, 0, 0, size.height, 0, 0);
  PdfiumPage page(api, api.FPDF_LoadPage(target.pdf.get(), index));
  if (!page) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load the new page"));
  api.FPDFPage_InsertObject(page.get(), object->release());
  if (!api.FPDFPage_GenerateContent(page.get())) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not write the page content"));
  }
  return {};
}

}  // namespace

ImagePageSize image_page_size(uint32_t width_pixels, uint32_t height_pixels) {
  const float w = static_cast<float>(width_pixels) * 0.75f;
  const float h = static_cast<float>(height_pixels) * 0.75f;
  const float longer = std::max(w, h);
  const float scale = longer > 1440.0f ? 1440.0f / longer : 1.0f;
  return {std::max(w * scale, 36.0f), std::max(h * scale, 36.0f)};
}

Result<Json> insert_pages(Engine& engine, DocumentId id, uint32_t at, const std::vector<std::string>& paths,
                          const std::optional<std::string>& password) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  if (at > (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  if (paths.empty()) return fail(command_error("NO_FILES"));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));
  auto sources = prepare_sources(paths);
  if (!sources) return fail(std::move(sources.error()));

  uint32_t inserted = 0;
  auto state = apply_pdfium_edit(engine, id, "insert_pages", [&](OpenDocument& target, const SharedBytes&) -> Status {
    for (const InsertSource& source : *sources) {
      const int index = static_cast<int>(at + inserted);
      if (const auto* bytes = std::get_if<SharedBytes>(&source)) {
        auto count = insert_pdf(engine, target, *bytes, index, password);
        if (!count) return fail(std::move(count.error()));
        inserted += *count;
      } else {
        if (auto placed = insert_image_page(target, std::get<LoadedImage>(source), index); !placed) return placed;
        inserted += 1;
      }
    }
    return {};
  });
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["inserted"] = inserted;
  return answer;
}
