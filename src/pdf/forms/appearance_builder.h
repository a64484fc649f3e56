#pragma once
// Appearance streams that the program draws itself (form fields, and the
// annotations it creates): a content buffer with operator writers and the
// resource dictionaries the content names, finished into a form XObject
// marked "/QVAP" so that later edits recognise it as generated. Every
// number is written with three decimals at most (format_pdf_number).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/color.h"
#include "pdf/objects/matrix.h"

// The key that marks appearance streams the program generated.
inline constexpr const char* kGeneratedAppearanceKey = "/QVAP";

struct AppearanceBuilder {
  std::string content;
  // Resource entries by name (with the slash); only non-empty ones are
  // written.
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle ext_g_states = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle x_objects = QPDFObjectHandle::newDictionary();
  uint32_t gs_count = 0;
};

void push_line(AppearanceBuilder& builder, std::string_view line);
void fill_color_op(AppearanceBuilder& builder, const RgbColor& color);
void stroke_color_op(AppearanceBuilder& builder, const RgbColor& color);
// "x y w h re", no painting operator.
void rect_op(AppearanceBuilder& builder, float x, float y, float w, float h);
// The ellipse inscribed in the rectangle as four Bézier curves, no painting.
void ellipse_path(AppearanceBuilder& builder, float x, float y, float w, float h);

// A new form XObject of the builder's content: /BBox [0 0 w h] (sizes below
// 0.01 or not a number raised to 0.01), /Matrix, /Resources with the
// non-empty dictionaries, /QVAP true; Flate-compressed when that is smaller.
// Returns the new indirect stream. Throws what the object level throws.
QPDFObjectHandle finish_appearance(AppearanceBuilder builder, QPDF& qpdf, const AffineMatrix& matrix, float w,
                                   float h);

// Whether a stream (or stream reference) is an appearance the program generated.
bool is_generated_appearance(QPDFObjectHandle stream);

// A widget's /MK colour ("/BG" background, "/BC" border): gray, RGB or
// CMYK, quantised to multiples of 1/255; none for an empty or odd array.
std::optional<RgbColor> mk_color(QPDFObjectHandle widget, const std::string& key);

// A real number object written as format_pdf_number writes it.
QPDFObjectHandle pdf_real(float value);
