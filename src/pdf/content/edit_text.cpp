#include <algorithm>
#include <cmath>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/inline_images.h"
#include "pdf/content/text_object_info.h"
#include "pdf/content/text_objects.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "pdf/text/pdfium_text_page.h"

namespace {

constexpr int kFontFlagFixedPitch = 1;
constexpr int kFontFlagSerif = 2;

// The edited object as it was before the change.
struct EditedText {
  std::string family_name;
  std::set<char32_t> font_characters;  // of every text on the page in the same font
  bool embedded = true;
  float unscaled_size = 0;
  float vertical_scale = 0;
  AffineMatrix matrix;
  RgbaBytes fill{0, 0, 0, 255};
  int flags = 0;
};

Result<EditedText> read_edited_text(const PdfiumApi& api, FPDF_PAGE page, uint32_t index) {
  auto object = page_object_at(api, page, index);
  if (!object) return fail(std::move(object.error()));
  if (api.FPDFPageObj_GetType(*object) != kFpdfPageObjText) return fail(command_error("NOT_TEXT"));

  EditedText edited;
  edited.family_name = text_object_family(api, *object);
  PdfiumTextPage text_page(api, api.FPDFText_LoadPage(page));
  const int count = api.FPDFPage_CountObjects(page);
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT other = api.FPDFPage_GetObject(page, i);
    if (!other || api.FPDFPageObj_GetType(other) != kFpdfPageObjText) continue;
    if (text_object_family(api, other) != edited.family_name) continue;
    for (char32_t c : decode_utf8(text_object_text(api, text_page.get(), other))) edited.font_characters.insert(c);
  }

  FPDF_FONT font = api.FPDFTextObj_GetFont(*object);
  edited.embedded = !font || api.FPDFFont_GetIsEmbedded(font) != 0;  // a failure (-1) counts as embedded
  edited.unscaled_size = text_object_font_size(api, *object);
  edited.vertical_scale = text_object_vertical_scale(api, *object);
  auto matrix = page_object_matrix(api, *object);
  if (!matrix) return fail(std::move(matrix.error()));
  edited.matrix = *matrix;
  edited.fill = page_object_fill(api, *object).value_or(RgbaBytes{0, 0, 0, 255});
  edited.flags = font ? std::max(api.FPDFFont_GetFlags(font), 0) : 0;
  return edited;
}

FontFamily similar_family(int flags) {
  if (flags & kFontFlagFixedPitch) return FontFamily::mono;
  if (flags & kFontFlagSerif) return FontFamily::serif;
  return FontFamily::sans;
}

std::u16string utf16_text(std::string_view text) {
  std::u16string units;
  for (char32_t c : decode_utf8(text)) {
    if (c > 0xFFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

// Scales the object's size by factor. PDFium builds without
// FPDFTextObj_SetFontSize get the same effective size by scaling the
// object's matrix about its origin.
Status scale_text(const PdfiumApi& api, FPDF_PAGEOBJECT object, const EditedText& edited, float factor) {
  if (api.FPDFTextObj_SetFontSize) {
    if (!api.FPDFTextObj_SetFontSize(object, edited.unscaled_size * factor)) {
      return fail(pdfium_step_error("set the font size of the text object"));
    }
    return {};
  }
  auto current = page_object_matrix(api, object);
  if (!current) return fail(std::move(current.error()));
  const float e = current->e, f = current->f;
  transform_page_object(api, object, {factor, 0, 0, factor, e - factor * e, f - factor * f});
  return {};
}

// Step "in place": true when the object now shows the new text and the page
// content was written; false when PDFium did not store the text faithfully
// (the page is closed unwritten, so the object is as it was).
Result<bool> edit_in_place(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page_index, uint32_t index,
                           const EditedText& edited, const TextChange& change, const RgbaBytes& color,
                           float scale) {
  auto page = load_content_page(api, document, page_index);
  if (!page) return fail(std::move(page.error()));
  FPDF_PAGEOBJECT object = page_object_at(api, page->get(), index).value_or(nullptr);
  if (!object) return fail(pdfium_step_error("find the text object again"));
  const std::u16string units = utf16_text(change.text);
  if (!api.FPDFText_SetText(object, reinterpret_cast<FPDF_WIDESTRING>(units.c_str()))) {
    return fail(pdfium_step_error("set the text of the text object"));
  }
  if (std::fabs(scale - 1) > 0.001f) {
    if (auto scaled = scale_text(api, object, edited, scale); !scaled) return fail(std::move(scaled.error()));
  }
  if (!api.FPDFPageObj_SetFillColor(object, color.r, color.g, color.b, color.a)) {
    return fail(pdfium_step_error("set the colour of the text object"));
  }
  bool reads_back = false;
  {
    PdfiumTextPage text_page(api, api.FPDFText_LoadPage(page->get()));
    reads_back = text_reads_back(api, text_page.get(), object, change.text).value_or(false);
  }
  if (!reads_back) return false;
  if (auto generated = generate_page_content(api, page->get()); !generated) return fail(std::move(generated.error()));
  return true;
}

Status replace_text(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page_index, uint32_t index,
                    const EditedText& edited, const TextChange& change, const RgbaBytes& color, float scale) {
  {
    auto page = load_content_page(api, document, page_index);
    if (!page) return fail(std::move(page.error()));
    FPDF_PAGEOBJECT object = page_object_at(api, page->get(), index).value_or(nullptr);
    if (!object || !api.FPDFPage_RemoveObject(page->get(), object)) {
      return fail(pdfium_step_error("remove the text object"));
    }
    PdfiumPageObject removed(api, object);  // destroyed after the content is written
    if (auto generated = generate_page_content(api, page->get()); !generated) return generated;
  }  // closed before create_text_objects loads the page again
  TextObjectsRequest request{.page = page_index,
                             .insert_at = index,
                             .text = change.text,
                             .family = similar_family(edited.flags),
                             .size = edited.unscaled_size * scale,
                             .color = color,
                             .matrix = edited.matrix};
  return create_text_objects(api, document, request);
}

}  // namespace

Result<Json> edit_text(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const TextChange& change) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  bool replaced = false;
  auto state = apply_pdfium_edit(engine, id, "edit_text", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, page); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    Result<EditedText> edited = [&]() -> Result<EditedText> {
      auto loaded = load_content_page(api, doc.pdf.get(), page);
      if (!loaded) return fail(std::move(loaded.error()));
      return read_edited_text(api, loaded->get(), index);
    }();
    if (!edited) return fail(std::move(edited.error()));

    if (trim_white_space(change.text).empty()) return fail(command_error("EMPTY_TEXT"));
    RgbaBytes color = edited->fill;
    if (change.color) {
      auto parsed = parse_color_rgba(*change.color);
      if (!parsed) return fail(std::move(parsed.error()));
      color = *parsed;
    }
    const float current = edited->unscaled_size * edited->vertical_scale;
    const float target = change.size ? std::clamp(*change.size, 2.0f, 400.0f) : current;
    const float scale = current > 0 ? target / current : 1.0f;

    if (!edited->embedded || chars_already_present(change.text, edited->font_characters)) {
      auto in_place = edit_in_place(api, doc.pdf.get(), page, index, *edited, change, color, scale);
      if (!in_place) return fail(std::move(in_place.error()));
      if (*in_place) return {};
    }
    replaced = true;
    return replace_text(api, doc.pdf.get(), page, index, *edited, change, color, scale);
  });
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["method"] = replaced ? "replaced" : "inPlace";
  return answer;
}
