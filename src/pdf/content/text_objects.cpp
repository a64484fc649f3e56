#include "pdf/content/text_objects.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lib/unicode_text.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/truetype_subset.h"

namespace {

// Owner of a font handle from FPDFText_LoadFont. Text objects made with the
// font hold it themselves, so the handle is released once they exist.
class PdfiumFont {
 public:
  PdfiumFont(const PdfiumApi& api, FPDF_FONT font) : api_(&api), font_(font) {}
  PdfiumFont(const PdfiumFont&) = delete;
  PdfiumFont& operator=(const PdfiumFont&) = delete;
  ~PdfiumFont() {
    if (font_) api_->FPDFFont_Close(font_);
  }
  FPDF_FONT get() const { return font_; }

 private:
  const PdfiumApi* api_;
  FPDF_FONT font_;
};

// Owner of a page object until the page takes it.
class PendingObject {
 public:
  PendingObject(const PdfiumApi& api, FPDF_PAGEOBJECT object) : api_(&api), object_(object) {}
  PendingObject(const PendingObject&) = delete;
  PendingObject& operator=(const PendingObject&) = delete;
  ~PendingObject() {
    if (object_) api_->FPDFPageObj_Destroy(object_);
  }
  FPDF_PAGEOBJECT get() const { return object_; }
  FPDF_PAGEOBJECT release() { return std::exchange(object_, nullptr); }

 private:
  const PdfiumApi* api_;
  FPDF_PAGEOBJECT object_;
};

CommandError pdfium_error(std::string_view what) {
  return error_from_pdfium("PDFIUM_ERROR", "PDFium could not " + std::string(what));
}

std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  for (char32_t c : decode_utf8(text)) {
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

Status insert_object(const PdfiumApi& api, FPDF_PAGE page, PendingObject& object, std::optional<size_t> index) {
  if (index && *index <= static_cast<size_t>(std::max(api.FPDFPage_CountObjects(page), 0))) {
    if (!api.FPDFPage_InsertObjectAtIndex(page, object.get(), *index)) {
      return fail(pdfium_error("insert the text object into the page"));
    }
  } else {
    api.FPDFPage_InsertObject(page, object.get());
  }
  object.release();
  if (!api.FPDFPage_GenerateContent(page)) return fail(pdfium_error("regenerate the page content"));
  return {};
}

Status add_run(const PdfiumApi& api, FPDF_DOCUMENT document, FPDF_PAGE page, const TextObjectsRequest& request,
               const FontRun& run, float advance, std::optional<size_t> index) {
  const std::u32string chars = decode_utf8(run.text);
  auto subset = subset_truetype(run.font->data, run.font->face_index, CharacterSet(chars.begin(), chars.end()));
  if (!subset) return fail(subset.error());
  PdfiumFont font(api, api.FPDFText_LoadFont(document, subset->data(), static_cast<uint32_t>(subset->size()),
                                             kFpdfFontTrueType, 1));
  if (!font.get()) return fail(pdfium_error("load the font " + run.font->postscript_name));
  PendingObject object(api, api.FPDFPageObj_CreateTextObj(document, font.get(), request.size));
  if (!object.get()) return fail(pdfium_error("create a text object"));
  const std::u16string units = utf16_units(run.text);
  if (!api.FPDFText_SetText(object.get(), reinterpret_cast<FPDF_WIDESTRING>(units.c_str()))) {
    return fail(pdfium_error("set the text of a text object"));
  }
  const RgbaBytes& color = request.color;
  if (!api.FPDFPageObj_SetFillColor(object.get(), color.r, color.g, color.b, color.a)) {
    return fail(pdfium_error("set the colour of a text object"));
  }
  const AffineMatrix& m = request.matrix;
  api.FPDFPageObj_Transform(object.get(), m.a, m.b, m.c, m.d, m.e + m.a * advance, m.f + m.b * advance);
  return insert_object(api, page, object, index);
}

}  // namespace

Status create_text_objects(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request) {
  auto runs = system_font_runs(request.family, request.text);
  if (!runs) return fail(runs.error());
  return create_text_objects_from_runs(api, document, request, *runs);
}

Status create_text_objects_from_runs(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request,
                                     const std::vector<FontRun>& runs) {
  PdfiumPage page(api, api.FPDF_LoadPage(document, static_cast<int>(request.page)));
  if (!page) return fail(pdfium_error("load page " + std::to_string(request.page)));
  float advance = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    std::optional<size_t> index;
    if (request.insert_at) index = size_t{*request.insert_at} + k;
    if (auto added = add_run(api, document, page.get(), request, runs[k], advance, index); !added) return added;
    advance += font_text_width(*runs[k].font, runs[k].text, request.size);
  }
  return {};
}

std::optional<bool> text_reads_back(const PdfiumApi& api, FPDF_TEXTPAGE text_page,
                                    std::optional<FPDF_PAGEOBJECT> object, std::string_view text) {
  if (!object) return std::nullopt;
  const unsigned long bytes = api.FPDFTextObj_GetText(*object, text_page, nullptr, 0);
  std::vector<uint8_t> buffer(bytes);
  if (bytes > 0) {
    api.FPDFTextObj_GetText(*object, text_page, reinterpret_cast<FPDF_WCHAR*>(buffer.data()), bytes);
  }
  const std::string extracted = lossy_utf8(utf16le_to_utf8(buffer).value_or(std::string()));
  return trim_white_space(extracted) == trim_white_space(lossy_utf8(text));
}
