/*
 * Draws lines of text on a page as PDFium text objects and checks that such an object reads back
 * as expected. A request is split into font runs and handed on as a single line; the page is
 * loaded, each font is loaded as one subset, and one object per run is inserted, the measured
 * width of each run placing the next. Only create_text_lines writes the page content, so whoever
 * calls add_text_lines has to do that afterwards. The first failing step ends the work with its
 * error.
 */
#include "pdf/content/text_objects.h"

#include <algorithm>
#include <map>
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
  // A copy would close the same handle a second time.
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
  // A copy would destroy the same object a second time.
  PendingObject(const PendingObject&) = delete;
  PendingObject& operator=(const PendingObject&) = delete;
  ~PendingObject() {
    if (object_) api_->FPDFPageObj_Destroy(object_);
  }
  FPDF_PAGEOBJECT get() const { return object_; }
  // Leaves null behind, so that the destructor does nothing once ownership has moved on.
  FPDF_PAGEOBJECT release() { return std::exchange(object_, nullptr); }

 private:
  const PdfiumApi* api_;
  FPDF_PAGEOBJECT object_;
};

CommandError pdfium_error(std::string_view what) {
  return error_from_pdfium("PDFIUM_ERROR", "PDFium could not " + std::string(what));
}

// A character above U+FFFF takes two units: U+1F600 becomes D83D DE00.
std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  for (char32_t c : decode_utf8(text)) append_utf16(units, c);
  return units;
}

// Puts object on the page at index, or on top when index is none or beyond
// the object count; the page owns it from then on.
Status insert_object(const PdfiumApi& api, FPDF_PAGE page, PendingObject& object, std::optional<size_t> index) {
  // An index equal to the count is still valid: with 5 objects, 5 is inserted by index and 6 goes
  // on top. A negative count is raised to 0 first, as the cast would make it a huge number.
  if (index && *index <= static_cast<size_t>(std::max(api.FPDFPage_CountObjects(page), 0))) {
    if (!api.FPDFPage_InsertObjectAtIndex(page, object.get(), *index)) {
      return fail(pdfium_error("insert the text object into the page"));
    }
  } else {
    api.FPDFPage_InsertObject(page, object.get());
  }
  // Without this the PendingObject would destroy an object that the page now owns.
  object.release();
  return {};
}

// The fonts of the lines, each loaded into the document once as a subset of
// every character the lines show in it.
using LoadedFonts = std::map<const LoadedFont*, PdfiumFont>;

// Works in two passes, because a subset cannot gain characters once it is loaded: runs "ab" and
// "bc" in one font give a single subset for a, b and c. Fonts are told apart by the address of
// their LoadedFont, so the runs must stay alive as long as the map is used.
Status load_line_fonts(const PdfiumApi& api, FPDF_DOCUMENT document, const std::vector<TextLine>& lines,
                       LoadedFonts& fonts) {
  std::map<const LoadedFont*, CharacterSet> characters;
  for (const TextLine& line : lines) {
    for (const FontRun& run : line.runs) {
      const std::u32string chars = decode_utf8(run.text);
      characters[run.font.get()].insert(chars.begin(), chars.end());
    }
  }
  for (const auto& [font, set] : characters) {
    auto subset = subset_truetype(font->data, font->face_index, set);
    if (!subset) return fail(subset.error());
    // PdfiumFont can be neither copied nor moved, so it is built in place in the map. The final 1
    // asks for a CID font.
    auto [at, added] = fonts.try_emplace(font, api, api.FPDFText_LoadFont(document, subset->data(),
                                                                          static_cast<uint32_t>(subset->size()),
                                                                          kFpdfFontTrueType, 1));
    // A failed load leaves an entry with a null handle, which is caught here before add_run could
    // use it.
    if (!at->second.get()) return fail(pdfium_error("load the font " + font->postscript_name));
  }
  return {};
}

// Until insert_object succeeds the PendingObject owns the new object, so each early return also
// destroys it.
Status add_run(const PdfiumApi& api, FPDF_DOCUMENT document, FPDF_PAGE page, FPDF_FONT font, const FontRun& run,
               const AffineMatrix& m, float advance, float size, const RgbaBytes& color,
               std::optional<size_t> index) {
  PendingObject object(api, api.FPDFPageObj_CreateTextObj(document, font, size));
  if (!object.get()) return fail(pdfium_error("create a text object"));
  const std::u16string units = utf16_units(run.text);
  if (!api.FPDFText_SetText(object.get(), reinterpret_cast<FPDF_WIDESTRING>(units.c_str()))) {
    return fail(pdfium_error("set the text of a text object"));
  }
  if (!api.FPDFPageObj_SetFillColor(object.get(), color.r, color.g, color.b, color.a)) {
    return fail(pdfium_error("set the colour of a text object"));
  }
  // The run's start, (advance, 0) in text space, is taken through the matrix. With a = 2, b = 0, e
  // = 100 and an advance of 10 the run starts at x = 120; with a = 0 and b = 1, text running
  // upwards, the advance is added to f instead.
  api.FPDFPageObj_Transform(object.get(), m.a, m.b, m.c, m.d, m.e + m.a * advance, m.f + m.b * advance);
  return insert_object(api, page, object, index);
}

}  // namespace

Status create_text_lines(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page_index,
                         const std::vector<TextLine>& lines, float size, const RgbaBytes& color,
                         std::optional<uint32_t> insert_at) {
  PdfiumPage page(api, api.FPDF_LoadPage(document, static_cast<int>(page_index)));
  if (!page) return fail(pdfium_error("load page " + std::to_string(page_index)));
  if (auto added = add_text_lines(api, document, page.get(), lines, size, color, insert_at); !added) return added;
  // The new objects exist only in the loaded page until this call writes them into its content.
  if (!api.FPDFPage_GenerateContent(page.get())) return fail(pdfium_error("regenerate the page content"));
  return {};
}

Status add_text_lines(const PdfiumApi& api, FPDF_DOCUMENT document, FPDF_PAGE page, const std::vector<TextLine>& lines,
                      float size, const RgbaBytes& color, std::optional<uint32_t> insert_at) {
  LoadedFonts fonts;
  if (auto loaded = load_line_fonts(api, document, lines, fonts); !loaded) return loaded;
  // Counts over all lines, not per line: with insert_at 4, a line of two runs and a line of one go
  // to 4, 5 and 6.
  size_t added = 0;
  for (const TextLine& line : lines) {
    // Starts again at 0 because each line has its own matrix.
    float advance = 0;
    for (const FontRun& run : line.runs) {
      std::optional<size_t> index;
      if (insert_at) index = size_t{*insert_at} + added;
      // The lookup cannot miss: load_line_fonts makes an entry for the font of each run, even a
      // run without text.
      const FPDF_FONT font = fonts.at(run.font.get()).get();
      auto drawn = add_run(api, document, page, font, run, line.matrix, advance, size, color, index);
      if (!drawn) return drawn;
      ++added;
      // Measured in text space at this size; the matrix is applied in add_run.
      advance += font_text_width(*run.font, run.text, size);
    }
  }
  return {};
}

Status create_text_objects(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request) {
  auto runs = system_font_runs(request.family, request.text);
  if (!runs) return fail(runs.error());
  return create_text_objects_from_runs(api, document, request, *runs);
}

Status create_text_objects_from_runs(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request,
                                     const std::vector<FontRun>& runs) {
  return create_text_lines(api, document, request.page, {TextLine{runs, request.matrix}}, request.size, request.color,
                           request.insert_at);
}

std::optional<bool> text_reads_back(const PdfiumApi& api, FPDF_TEXTPAGE text_page,
                                    std::optional<FPDF_PAGEOBJECT> object, std::string_view text) {
  if (!object) return std::nullopt;
  const unsigned long bytes = api.FPDFTextObj_GetText(*object, text_page, nullptr, 0);
  std::vector<uint8_t> buffer(bytes);
  if (bytes > 0) {
    api.FPDFTextObj_GetText(*object, text_page, reinterpret_cast<FPDF_WCHAR*>(buffer.data()), bytes);
  }
  // Bytes that are not UTF-16 count as empty text, which matches only an expected text that is
  // blank after trimming. Both sides go through lossy_utf8, so that malformed input is altered
  // alike on each before they are compared.
  const std::string extracted = lossy_utf8(utf16le_to_utf8(buffer).value_or(std::string()));
  return trim_white_space(extracted) == trim_white_space(lossy_utf8(text));
}
