// Content edit benchmark. Times a move, an edit of a text and a delete of
// one object on two one-page documents: a dense text page (70 lines of
// about 95 characters) and a page of 1,000 objects (500 texts and 500
// filled paths). Each edit runs on a freshly opened copy, through the
// engine functions of the commands, and beside it the route that landed
// before: the same edit through PDFium's page objects and a regeneration of
// the whole page content (with inline images kept, as that route did).
// Figures are medians of the rounds, in milliseconds, with the machine's
// load printed beside them.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/object_moves.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "bench_engine.h"
#include "landed_inline_images.h"
#include "support/fixtures.h"

namespace {

constexpr int kRounds = 9;

std::string dense_page() {
  FixturePage page;
  page.line_font_size = 7;
  const std::string words = "quorum minutes agenda budget approved members session record notice section ";
  for (int line = 0; line < 70; ++line) {
    std::string text;
    while (text.size() < 95) text += words.substr((line * 7 + text.size()) % 60, 12);
    page.lines.push_back(text.substr(0, 95));
  }
  return make_pdf({page});
}

std::string thousand_objects_page() {
  FixturePage page;
  std::string content;
  for (int i = 0; i < 500; ++i) {
    const int x = 20 + (i % 20) * 28, y = 30 + (i / 20) * 28;
    content += "0.2 0.4 0.8 rg " + std::to_string(x) + " " + std::to_string(y) + " 20 6 re f\n";
    content += "BT /F1 6 Tf " + std::to_string(x) + " " + std::to_string(y + 9) + " Td (w" + std::to_string(i) +
               ") Tj ET\n";
  }
  page.extra_content = content;
  return make_pdf({page});
}

// The route that landed before: PDFium changes the object and writes the
// whole page content again.
Result<Json> landed_move(Engine& engine, DocumentId id, uint32_t index, const InRect& rect) {
  return apply_pdfium_edit(engine, id, "move_object", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, 0); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    auto loaded = load_content_page(api, doc.pdf.get(), 0);
    if (!loaded) return fail(std::move(loaded.error()));
    const PageMatrix view = page_view_matrix(api, loaded->get());
    auto object = page_object_at(api, loaded->get(), index);
    if (!object) return fail(std::move(object.error()));
    auto bounds = page_object_view_bounds(api, *object, view);
    if (!bounds) return fail(std::move(bounds.error()));
    auto transform = move_transform(as_affine(view), *bounds, rect, true);
    if (!transform) return fail(std::move(transform.error()));
    transform_page_object(api, *object, *transform);
    return generate_page_content(api, loaded->get());
  });
}

Result<Json> landed_delete(Engine& engine, DocumentId id, uint32_t index) {
  return apply_pdfium_edit(engine, id, "delete_object", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, 0); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    auto loaded = load_content_page(api, doc.pdf.get(), 0);
    if (!loaded) return fail(std::move(loaded.error()));
    auto object = page_object_at(api, loaded->get(), index);
    if (!object) return fail(std::move(object.error()));
    if (!api.FPDFPage_RemoveObject(loaded->get(), *object)) return fail(pdfium_step_error("remove"));
    PdfiumPageObject removed(api, *object);
    return generate_page_content(api, loaded->get());
  });
}

Result<Json> landed_edit(Engine& engine, DocumentId id, uint32_t index) {
  return apply_pdfium_edit(engine, id, "edit_text", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, 0); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    auto loaded = load_content_page(api, doc.pdf.get(), 0);
    if (!loaded) return fail(std::move(loaded.error()));
    auto object = page_object_at(api, loaded->get(), index);
    if (!object) return fail(std::move(object.error()));
    const std::u16string text = u"Changed";
    if (!api.FPDFText_SetText(*object, reinterpret_cast<FPDF_WIDESTRING>(text.c_str()))) {
      return fail(pdfium_step_error("set the text"));
    }
    return generate_page_content(api, loaded->get());
  });
}

// The index of the page's middle text object.
uint32_t middle_text_index(Engine& engine, const std::string& pdf) {
  const DocumentId id = open_bench_document(engine, pdf);
  OpenDocument* document = *get_document(engine, id);
  const PdfiumApi& api = document->pdf.api();
  PdfiumPage page(api, api.FPDF_LoadPage(document->pdf.get(), 0));
  std::vector<uint32_t> texts;
  for (int i = 0; i < api.FPDFPage_CountObjects(page.get()); ++i) {
    if (api.FPDFPageObj_GetType(api.FPDFPage_GetObject(page.get(), i)) == kFpdfPageObjText) texts.push_back(i);
  }
  close_document(engine, id);
  return texts.at(texts.size() / 2);
}

}  // namespace

// With an argument, only the pages whose name starts with it ("dense" or
// "1,000") are measured.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  Engine engine = start_bench_engine();
  const InRect target{300, 300, 200, 12};
  std::printf("%-16s %-7s %10s %10s %7s %6s\n", "page", "edit", "new ms", "landed ms", "ratio", "load");
  for (const auto& [name, pdf] : {std::pair{"dense text", dense_page()}, {"1,000 objects", thousand_objects_page()}}) {
    if (!std::string(name).starts_with(only)) continue;
    const uint32_t index = middle_text_index(engine, pdf);
    const std::vector<std::tuple<const char*, BenchEdit, BenchEdit>> edits = {
        {"move", [&](Engine& e, DocumentId d) { return move_object(e, d, 0, index, target); },
         [&](Engine& e, DocumentId d) { return landed_move(e, d, index, target); }},
        {"edit",
         [&](Engine& e, DocumentId d) {
           return edit_text(e, d, 0, index, TextChange{.text = "Changed", .size = std::nullopt, .color = std::nullopt});
         },
         [&](Engine& e, DocumentId d) { return landed_edit(e, d, index); }},
        {"delete", [&](Engine& e, DocumentId d) { return delete_object(e, d, 0, index); },
         [&](Engine& e, DocumentId d) { return landed_delete(e, d, index); }},
    };
    for (const auto& [label, now, landed] : edits) {
      const double new_ms = median_edit_ms(engine, pdf, kRounds, now);
      const double landed_ms = median_edit_ms(engine, pdf, kRounds, landed);
      std::printf("%-16s %-7s %10.1f %10.1f %6.2fx %6.1f\n", name, label, new_ms, landed_ms, new_ms / landed_ms,
                  load_average());
    }
  }
  return 0;
}
