/*
 * Inserts the pages of PDF and image files into an open document as one edit. Data passes through
 * three stages: prepare_sources reads every file, pdf_sources turns each into PDF bytes with a
 * page count (images by way of image_page_pdf), and insert_pages loads those bytes at the object
 * level, copies the pages and rewrites the page order. Sources are matched to paths by position,
 * so both lists keep the same order and length throughout. The first failure ends the call.
 */
#include <algorithm>
#include <numeric>
#include <variant>

#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "pdf/images/loaded_image.h"
#include "pdf/pages/flat_page_tree.h"
#include "pdf/pages/foreign_pages.h"
#include "pdf/pages/insert_pages.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"
#include "pdf/rewrite/rewrite_round_trip.h"

namespace {

// One file of the call, read before the document is touched.
using InsertSource = std::variant<SharedBytes, LoadedImage>;

// Reads the files in order and stops at the first error, so the result holds either one source for
// each path or nothing. A path that is_pdf_path rejects is tried as an image, whatever its ending.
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

// A one-page PDF of its own that the image fills, made in a fresh PDFium
// document: the insertion copies it like the pages of any other file.
Result<SharedBytes> image_page_pdf(const PdfiumApi& api, const LoadedImage& image) {
  FPDF_DOCUMENT created = api.FPDF_CreateNewDocument();
  if (!created) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create a document"));
  PdfiumDocument fresh(api, created, nullptr);
  const ImagePageSize size = image_page_size(image.width, image.height);
  {
    // The new page's wrapper lives only in this block, so it is gone before the same page is
    // loaded again below.
    PdfiumPage made(api, api.FPDFPage_New(fresh.get(), 0, size.width, size.height));
    if (!made) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create the page"));
  }
  auto object = create_image_object(fresh, image);
  if (!object) return fail(std::move(object.error()));
  // A PDF image object covers a 1 x 1 unit square, so this matrix stretches it over the whole page
  // from the lower left corner. An 800 x 600 pixel image gets a 600 x 450 page and is scaled by
  // those two numbers.
  api.FPDFPageObj_Transform(object->get(), size.width, 0, 0, size.height, 0, 0);
  PdfiumPage page(api, api.FPDF_LoadPage(fresh.get(), 0));
  if (!page) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load the new page"));
  // The page owns the object from here on, hence release() instead of get().
  api.FPDFPage_InsertObject(page.get(), object->release());
  // Inserting changes only the loaded page; this call writes the object into the page's content
  // stream, and without it the bytes taken below would lack the image.
  if (!api.FPDFPage_GenerateContent(page.get())) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not write the page content"));
  }
  return document_bytes(fresh);
}

// One file's pages as PDF bytes, with the password to read them, the file's
// path and the number of pages PDFium shows of it.
struct PagesSource {
  SharedBytes bytes;
  std::optional<std::string> password;
  std::string path;
  uint32_t shown_pages = 0;
};

// Every source as PDF bytes, each PDF first opened once in PDFium so that
// its opening errors (a password, a damaged file) are the ones users know.
Result<std::vector<PagesSource>> pdf_sources(const Engine& engine, const PdfiumApi& api,
                                             const std::vector<std::string>& paths,
                                             const std::vector<InsertSource>& sources,
                                             const std::optional<std::string>& password) {
  std::vector<PagesSource> pdfs;
  pdfs.reserve(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    if (const auto* bytes = std::get_if<SharedBytes>(&sources[i])) {
      auto opened = load_pdfium_document(engine, *bytes, password);
      if (!opened) return fail(std::move(opened.error()));
      const int shown = opened->api().FPDF_GetPageCount(opened->get());
      // A negative count becomes 0 here, as the cast would otherwise turn it into a huge page
      // number.
      pdfs.push_back({*bytes, password, paths[i], static_cast<uint32_t>(std::max(shown, 0))});
    } else {
      auto made = image_page_pdf(api, std::get<LoadedImage>(sources[i]));
      if (!made) return fail(std::move(made.error()));
      // The PDF made for an image has no password and exactly one page, so the caller's password
      // is not passed on with it.
      pdfs.push_back({std::move(*made), std::nullopt, paths[i], 1});
    }
  }
  return pdfs;
}

}  // namespace

// For 4000 x 3000 pixels the sides are 3000 x 2250 points, the scale is 1440 / 3000 = 0.48 and the
// page 1440 x 1080. The minimum is applied last and to each side alone, so a very narrow image
// loses its proportions: 4000 x 40 gives 1440 x 14.4, raised to 1440 x 36. Zero pixels give 36 x
// 36.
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
  auto api = require_pdfium(engine);
  if (!api) return fail(std::move(api.error()));
  auto sources = prepare_sources(paths);
  if (!sources) return fail(std::move(sources.error()));

  auto pdfs = pdf_sources(engine, **api, paths, *sources, password);
  if (!pdfs) return fail(std::move(pdfs.error()));
  // The count from before the edit, against which the pages found at the object level are
  // compared.
  const uint32_t page_count = (*document)->page_count();

  // The pages are copied at the object level; the loaded sources stay alive
  // until the document is written, which reads their stream data.
  std::vector<std::pair<ObjectDocument, const PagesSource*>> loaded;
  uint32_t inserted = 0;
  auto state = apply_rewrite_edit(engine, id, "insert_pages", [&](ObjectDocument& objects) -> Status {
    QPDF& qpdf = objects.qpdf();
    if (auto checked = check_page_tree(qpdf, "PDF_REWRITE_FAILED"); !checked) return checked;
    for (const PagesSource& source : *pdfs) {
      auto source_objects = load_for_rewrite(source.bytes, source.password);
      if (!source_objects) return fail(std::move(source_objects.error()));
      // The stored pointer leads into *pdfs, which must therefore not grow or move while loaded is
      // in use.
      loaded.emplace_back(std::move(*source_objects), &source);
    }
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      // Taken before any copying, because each copied page is appended to this same page tree and
      // would otherwise count as an original.
      const std::vector<QPDFObjectHandle> originals = qpdf.getAllPages();
      if (auto same = check_same_page_count(originals.size(), page_count); !same) return same;
      std::vector<QPDFObjectHandle> added;
      for (auto& [objects, source] : loaded) {
        auto copies = copy_all_foreign_pages(qpdf, objects.qpdf(), source->shown_pages, source->path);
        added.insert(added.end(), copies.begin(), copies.end());
      }
      // at is at most page_count, and originals was just found to have that size, so both
      // iterators stay in range. With 5 pages, at = 2 and 3 added pages, the order becomes
      // originals 0 and 1, the 3 new pages, then originals 2 to 4.
      std::vector<QPDFObjectHandle> sequence(originals.begin(), originals.begin() + at);
      sequence.insert(sequence.end(), added.begin(), added.end());
      sequence.insert(sequence.end(), originals.begin() + at, originals.end());
      // The lambda can return only a Status, so the number leaves it through the captured
      // variable.
      inserted = static_cast<uint32_t>(added.size());
      return write_flat_page_tree(qpdf, sequence);
    });
  });
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["inserted"] = inserted;
  return answer;
}
