/*
 * Turns one page into a JSON array by walking PDFium's objects in order and writing entries for
 * the texts and images it can measure. The texts are extracted before the loop, which then only
 * moves them into entries and asks PDFium for type, bounds and style. The objects of a retyped
 * line collapse into one entry: two lookup tables built from the line ranges tell the loop where a
 * line starts and which objects to pass over. The object handles belong to the loaded page, which
 * stays open until the array is complete.
 */
#include "pdf/content/object_list.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/rect.h"
#include "pdf/content/content_page.h"
#include "pdf/content/listed_lines.h"
#include "pdf/content/listed_texts.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/text_object_info.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/text/pdfium_text_page.h"
#include "pdf/text/text_find.h"

namespace {

Json text_entry(const PdfiumApi& api, std::string text, FPDF_PAGEOBJECT object, uint32_t index, const Rect& rect) {
  Json entry = Json::object();
  entry["index"] = index;
  entry["kind"] = "text";
  entry["rect"] = write_rect_json(rect);
  entry["text"] = std::move(text);
  // The font size times the object's vertical scale: size 1 at scale 12 is listed as 12. JSON has
  // no infinity or NaN, so such a product becomes null.
  const float size = text_object_font_size(api, object) * text_object_vertical_scale(api, object);
  entry["fontSize"] = std::isfinite(size) ? json_f32(size) : Json(nullptr);
  const auto fill = page_object_fill(api, object);
  entry["color"] = fill ? Json(hex_color(*fill)) : Json(nullptr);
  entry["fontName"] = text_object_family(api, object);
  return entry;
}

Json image_entry(uint32_t index, const Rect& rect) {
  Json entry = Json::object();
  entry["index"] = index;
  entry["kind"] = "image";
  entry["rect"] = write_rect_json(rect);
  entry["text"] = nullptr;
  entry["fontSize"] = nullptr;
  entry["color"] = nullptr;
  entry["fontName"] = nullptr;
  return entry;
}

}  // namespace

Result<Json> list_content_objects(Engine& engine, DocumentId id, uint32_t page_index) {
  auto document = check_content_page(engine, id, page_index);
  if (!document) return fail(std::move(document.error()));
  const PdfiumApi& api = (*document)->pdf.api();
  auto page = load_content_page(api, (*document)->pdf.get(), page_index);
  if (!page) return fail(std::move(page.error()));
  const PageMatrix view = page_view_matrix(api, page->get());
  // One text page for the whole listing, read in one pass; it must close
  // before the page.
  PdfiumTextPage text_page(api, api.FPDFText_LoadPage(page->get()));
  ListedTexts listed = listed_texts(api, page->get(), text_page.get(), page_index,
                                    page_object_texts(api, page->get(), text_page.get()),
                                    [&] { return load_object_view(engine, id); });
  // A retyped line is listed at its first object, with the bounds of all.
  std::map<size_t, const ListedLine*> line_at;
  // The second and later objects of each line. The first is left out so that the loop still
  // reaches it: a line with first 4 and end 7 puts 5 and 6 here.
  std::set<size_t> in_line;
  for (const ListedLine& line : listed.lines) {
    // Points into listed.lines, which must not change while the table is in use.
    line_at.emplace(line.first, &line);
    for (size_t k = line.first + 1; k < line.end; ++k) in_line.insert(k);
  }

  Json list = Json::array();
  const int count = api.FPDFPage_CountObjects(page->get());
  for (int i = 0; i < count; ++i) {
    const uint32_t index = static_cast<uint32_t>(i);
    if (in_line.contains(index)) continue;
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page->get(), i);
    if (!object) continue;
    const int type = api.FPDFPageObj_GetType(object);
    if (type != kFpdfPageObjText && type != kFpdfPageObjImage) continue;
    auto rect = page_object_view_bounds(api, object, view);
    if (!rect) continue;
    if (type == kFpdfPageObjImage) {
      list.push_back(image_entry(index, *rect));
      continue;
    }
    if (auto line = line_at.find(index); line != line_at.end()) {
      for (size_t k = line->second->first + 1; k < line->second->end; ++k) {
        auto more = page_object_view_bounds(api, api.FPDFPage_GetObject(page->get(), static_cast<int>(k)), view);
        if (more) *rect = union_rect(*rect, *more);
      }
      // Size, colour and font are read from the line's own object; index and text stay those of
      // its first.
      object = api.FPDFPage_GetObject(page->get(), static_cast<int>(line->second->own));
    }
    list.push_back(text_entry(api, std::move(listed.texts[index]), object, index, *rect));
  }
  return list;
}
