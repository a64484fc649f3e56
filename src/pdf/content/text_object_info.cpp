/*
 * Wraps PDFium's C getters for page and text objects as plain C++ values, with an empty string, 0
 * or nullopt standing for a call that failed. Strings take two calls, the first without a buffer
 * to learn the size and the second to fill one of that size, and are checked as Unicode before
 * they are returned. No state is kept between calls.
 */
#include "pdf/content/text_object_info.h"

#include <cstdio>
#include <vector>

#include "lib/unicode_text.h"
#include "pdf/text/shown_text.h"

char32_t drawn_character(char32_t c) { return is_line_end_hyphen(c) ? U'-' : c; }

std::string drawn_utf8_text(std::string_view text) {
  std::string drawn;
  for (char32_t c : decode_utf8(text)) append_utf8(drawn, drawn_character(c));
  return drawn;
}

std::string text_object_text(const PdfiumApi& api, FPDF_TEXTPAGE text_page, FPDF_PAGEOBJECT object) {
  const unsigned long bytes = api.FPDFTextObj_GetText(object, text_page, nullptr, 0);
  // The size is in bytes and includes the two-byte terminator, so anything below 2 holds no text,
  // and the subtraction below cannot wrap around.
  if (bytes < 2) return {};
  std::vector<uint8_t> buffer(bytes);
  api.FPDFTextObj_GetText(object, text_page, reinterpret_cast<FPDF_WCHAR*>(buffer.data()), bytes);
  buffer.resize(bytes - 2);  // the terminating NUL
  auto text = utf16le_to_utf8(buffer);
  return text ? drawn_utf8_text(*text) : std::string();
}

std::string text_object_family(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  FPDF_FONT font = api.FPDFTextObj_GetFont(object);
  if (!font) return {};
  const size_t length = api.FPDFFont_GetFamilyName(font, nullptr, 0);
  if (length < 1) return {};
  std::string name(length, '\0');
  // A second length unlike the first would mean the buffer may hold only part of the name.
  if (api.FPDFFont_GetFamilyName(font, name.data(), length) != length) return {};
  name.resize(length - 1);  // the terminating NUL
  return is_valid_utf8(name) ? name : std::string();
}

float text_object_font_size(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  float size = 0;
  if (!api.FPDFTextObj_GetFontSize(object, &size)) return 0;
  return size;
}

float text_object_vertical_scale(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  FS_MATRIX m{};
  if (!api.FPDFPageObj_GetMatrix(object, &m)) return 0;
  return m.d;
}

std::optional<RgbaBytes> page_object_fill(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  unsigned int r = 0, g = 0, b = 0, a = 0;
  if (!api.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) return std::nullopt;
  // Checked before the casts, which would turn 256 into 0.
  if (r > 255 || g > 255 || b > 255 || a > 255) return std::nullopt;
  return RgbaBytes{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                   static_cast<uint8_t>(a)};
}

std::string hex_color(const RgbaBytes& color) {
  // Room for "#", six digits and the NUL: 255, 128, 0 gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}
