#include "pdf/content/object_list.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/rect.h"
#include "pdf/content/content_page.h"
#include "pdf/content/listed_texts.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/text_object_info.h"
#include "pdf/text/pdfium_text_page.h"

namespace {

Json text_entry(const PdfiumApi& api, std::string text, FPDF_PAGEOBJECT object, uint32_t index, const Rect& rect) {
  Json entry = Json::object();
  entry["index"] = index;
  entry["kind"] = "text";
  entry["rect"] = write_rect_json(rect);
  entry["text"] = std::move(text);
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
  std::vector<std::string> texts = page_object_texts(api, page->get(), text_page.get());

  Json list = Json::array();
  const int count = api.FPDFPage_CountObjects(page->get());
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page->get(), i);
    if (!object) continue;
    const int type = api.FPDFPageObj_GetType(object);
    if (type != kFpdfPageObjText && type != kFpdfPageObjImage) continue;
    auto rect = page_object_view_bounds(api, object, view);
    if (!rect) continue;
    const uint32_t index = static_cast<uint32_t>(i);
    list.push_back(type == kFpdfPageObjText ? text_entry(api, std::move(texts[index]), object, index, *rect)
                                            : image_entry(index, *rect));
  }
  return list;
}
