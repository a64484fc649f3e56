/*
 * Finishes a redaction on the engine: it reads the scrubbed file back with PDFium to find text
 * that survived under a mark, draws the cover boxes, turns the pages that need it into images and
 * commits the result as one edit. redact drives the steps, and a whole serialised file passes from
 * each to the next, since PDFium and qpdf both load their own copy. The open document is not
 * edited before commit_bytes_edit, so a step that fails earlier leaves it as it was.
 */
#include "pdf/redact/apply/redaction_commit.h"

#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/redact/apply/cover_content.h"
#include "pdf/redact/apply/page_raster.h"
#include "pdf/redact/apply/structure_texts.h"
#include "pdf/render/page_drawing.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/stamp/stamp_model.h"
#include "pdf/text/page_text.h"

namespace {

bool is_unicode_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// PDFium's reading of bytes the redaction produced; a refusal is
// "REDACT_FAILED" with its text.
Result<PdfiumDocument> open_redacted(const Engine& engine, SharedBytes bytes,
                                     const std::optional<std::string>& password) {
  auto pdf = load_pdfium_document(engine, std::move(bytes), password);
  if (!pdf) return fail(error_with_message("REDACT_FAILED", pdf.error().message));
  return pdf;
}

bool text_under_marks(const PageText& text, const std::vector<Area>& areas) {
  // Characters and boxes are paired by index, so the shorter list sets the end.
  const size_t n = std::min(text.chars.size(), text.boxes.size());
  for (size_t i = 0; i < n; ++i) {
    const Rect& box = text.boxes[i];
    // Blanks and boxes without area show nothing. The negated comparisons also drop NaN sizes.
    if (is_unicode_white(text.chars[i]) || !(box.w > 0) || !(box.h > 0)) continue;
    const float cx = box.x + 0.5f * box.w;
    const float cy = box.y + 0.5f * box.h;
    for (const Area& a : areas) {
      // Testing the centre spares neighbours that merely touch a mark: a character from 98 to 106
      // has its centre at 102, outside a mark that ends at 100. The borders count as inside.
      if (a.x <= cx && cx <= a.x + a.w && a.y <= cy && cy <= a.y + a.h) return true;
    }
  }
  return false;
}

// Marked pages (outside the raster set) on which PDFium still reads a
// visible character whose centre lies in a mark.
Result<std::vector<uint32_t>> pages_still_showing_text(const Engine& engine, const RedactCommitRequest& request) {
  // Reads the file as it is before the covers are drawn; a cover's label is itself text centred in
  // a mark and would force its page into an image.
  auto pdf = open_redacted(engine, request.scrubbed, request.password);
  if (!pdf) return fail(std::move(pdf.error()));
  std::vector<uint32_t> forced;
  for (const auto& [page, areas] : request.marks) {
    // These pages lose their whole content to an image anyway, so what they still show does not
    // matter here.
    if (request.raster.contains(page)) continue;
    auto loaded = load_page(*pdf, page);
    if (!loaded) return fail(std::move(loaded.error()));
    auto text = build_page_text(pdf->api(), pdf->get(), page, loaded->get());
    if (!text) return fail(std::move(text.error()));
    if (text_under_marks(**text, areas)) forced.push_back(page);
  }
  return forced;
}

// The cover boxes drawn; the structure elements with content on the pages
// found still showing text lose their texts, as those pages' content is
// replaced whole.
Result<SharedBytes> with_cover_boxes(const RedactCommitRequest& request, const RgbColor& fill,
                                     const std::vector<uint32_t>& forced) {
  auto document = load_for_rewrite(request.scrubbed, request.password);
  if (!document) return fail(std::move(document.error()));
  const std::optional<std::string> label = trimmed_label(request.options.overlay_text);
  auto covered = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    const std::vector<QPDFObjectHandle> pages = document->qpdf().getAllPages();
    // Raster pages get their boxes too, because their images are rendered from this result.
    for (const auto& [page, areas] : request.marks) {
      if (page >= pages.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
      if (auto added = add_cover_boxes(*document, pages[page], areas, fill, label); !added) return added;
    }
    std::map<QPDFObjGen, RemovedFromPage> replaced;
    // Only the forced pages are handled here: those in request.raster had their structure texts
    // cleared, as whole pages, before the request was made.
    for (uint32_t page : forced) {
      if (page < pages.size()) replaced[pages[page].getObjGen()].whole_page = true;
    }
    if (!replaced.empty()) clear_structure_texts(document->qpdf(), replaced);
    return {};
  });
  if (!covered) return fail(std::move(covered.error()));
  return save_after_rewrite(*document);
}

// Renders each raster page and encodes it before the next is rendered, then
// puts the images in place of the pages' content.
Result<SharedBytes> rasterized(const Engine& engine, SharedBytes covered, const RedactCommitRequest& request,
                               const std::set<uint32_t>& raster) {
  const uint32_t dpi = raster_resolution(request.options);
  std::vector<RasterPage> images;
  {
    // The block closes PDFium's reading before the same bytes are opened for rewriting. Each image
    // owns its JPEG bytes and so outlives it.
    auto pdf = open_redacted(engine, covered, request.password);
    if (!pdf) return fail(std::move(pdf.error()));
    for (uint32_t page : raster) {
      auto image = render_raster_page(*pdf, page, dpi);
      if (!image) return fail(std::move(image.error()));
      images.push_back(std::move(*image));
    }
  }
  auto document = load_for_rewrite(std::move(covered), request.password);
  if (!document) return fail(std::move(document.error()));
  auto replaced = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    const std::vector<QPDFObjectHandle> pages = document->qpdf().getAllPages();
    for (const RasterPage& image : images) {
      if (image.page >= pages.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
      if (auto done = replace_page_with_raster(document->qpdf(), pages[image.page], image); !done) return done;
    }
    return {};
  });
  if (!replaced) return fail(std::move(replaced.error()));
  // The writer nulls what no page reaches any more: the old content streams
  // and the fonts, images and forms only they used.
  return save_after_rewrite(*document);
}

}  // namespace

Json apply_result_json(const ApplyResult& result) {
  Json stats = Json::object();
  stats["glyphs"] = result.stats.glyphs;
  stats["textOps"] = result.stats.text_ops;
  stats["imagesPainted"] = result.stats.images_painted;
  stats["imagesRemoved"] = result.stats.images_removed;
  stats["paths"] = result.stats.paths;
  Json out = Json::object();
  out["state"] = result.state;
  out["stats"] = std::move(stats);
  out["annotations"] = result.annotations;
  // Includes the forced pages, which are then listed again on their own.
  out["rasterized"] = result.rasterized;
  out["forced"] = result.forced;
  out["remaining"] = result.remaining;
  return out;
}

Result<ApplyResult> redact(Engine& engine, const RedactCommitRequest& request) {
  auto found = get_document(engine, request.document);
  if (!found) return fail(std::move(found.error()));
  // The scrubbed bytes come from an earlier snapshot. If the document went from revision 7 to 8
  // meanwhile, committing them would silently undo that edit.
  if ((*found)->revision != request.revision) return fail(command_error("DOCUMENT_CHANGED"));
  if (auto pdfium = require_pdfium(engine); !pdfium) return fail(std::move(pdfium.error()));

  auto forced = pages_still_showing_text(engine, request);
  if (!forced) return fail(std::move(forced.error()));
  // A copy, as the request is const. Being a set, it also puts the pages in ascending order for
  // the result.
  std::set<uint32_t> raster = request.raster;
  raster.insert(forced->begin(), forced->end());

  auto fill = parse_color(request.options.fill);
  if (!fill) return fail(std::move(fill.error()));
  auto bytes = with_cover_boxes(request, *fill, *forced);
  if (!bytes) return fail(std::move(bytes.error()));
  // Without raster pages the covered file is already the final one, which saves another render and
  // rewrite.
  if (!raster.empty()) {
    bytes = rasterized(engine, std::move(*bytes), request, raster);
    if (!bytes) return fail(std::move(bytes.error()));
  }

  // The document as it stands before the edit, handed to the commit together with the new bytes.
  // It has to be taken before commit_bytes_edit changes the document.
  auto snapshot = document_bytes((*found)->pdf);
  if (!snapshot) return fail(std::move(snapshot.error()));
  auto state = commit_bytes_edit(engine, request.document, "redact", std::move(*snapshot), std::move(*bytes));
  if (!state) {
    CommandError error = std::move(state.error());
    // Two codes pass through unchanged; any other becomes "REDACT_FAILED", with the rest of the
    // error kept.
    if (error.code != "DOCUMENT_NOT_FOUND" && error.code != "INTERNAL") error.code = "REDACT_FAILED";
    return fail(std::move(error));
  }
  return ApplyResult{std::move(*state), request.stats, request.annotations,
                     std::vector<uint32_t>(raster.begin(), raster.end()), std::move(*forced), request.remaining};
}
