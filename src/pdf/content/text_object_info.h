#pragma once
// What PDFium tells about a text object: its text, its font's family name,
// its size and its fill colour. Engine thread only.

#include <optional>
#include <string>
#include <string_view>

#include "pdf/content/content_inputs.h"
#include "pdf/engine/pdfium_api.h"

// The character a text page gives as it is drawn: PDFium reads a hyphen
// that ends a line inside a word as U+0002, which is shown as "-".
char32_t drawn_character(char32_t c);

// UTF-8 text with every character as drawn.
std::string drawn_utf8_text(std::string_view text);

// The object's text as PDFium extracts it with the page's text page, from
// UTF-16LE, each character as drawn; empty when PDFium gives none or the
// bytes are not UTF-16.
std::string text_object_text(const PdfiumApi& api, FPDF_TEXTPAGE text_page, FPDF_PAGEOBJECT object);

// The family name of the object's font as UTF-8; empty when PDFium gives
// none or the bytes are not UTF-8.
std::string text_object_family(const PdfiumApi& api, FPDF_PAGEOBJECT object);

// The font size PDFium reports (0 when it cannot).
float text_object_font_size(const PdfiumApi& api, FPDF_PAGEOBJECT object);

// The d entry of the object's matrix: the vertical scale of its text (0 when
// PDFium cannot give the matrix).
float text_object_vertical_scale(const PdfiumApi& api, FPDF_PAGEOBJECT object);

// The fill colour; none when PDFium cannot give it or a component is above
// 255.
std::optional<RgbaBytes> page_object_fill(const PdfiumApi& api, FPDF_PAGEOBJECT object);

// "#rrggbb" in lower case, alpha dropped.
std::string hex_color(const RgbaBytes& color);
