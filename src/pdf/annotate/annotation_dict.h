#pragma once
// The PDF dictionary of an annotation written from the model: every key the
// program sets, for a new annotation and for one rewritten in place, and the
// small geometry and naming rules around it (view space to PDF space, the
// rectangle an annotation's geometry needs, subtypes, stamp presets, dates
// and names). Object level, engine thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/annotate/annotation_info.h"
#include "pdf/objects/color.h"
#include "pdf/objects/matrix.h"
#include "pdf/rewrite/object_document.h"

struct StampPreset {
  std::string_view name;
  std::string_view label;
  RgbColor color;
};

// The preset whose name equals name byte for byte; none for any other text.
std::optional<StampPreset> stamp_preset(std::string_view name);
// The given name, or "Approved".
std::string default_stamp_name(const std::optional<std::string>& name);

// "Highlight", "Text", "Line" (line and arrow), ...; empty for other.
std::string_view annotation_subtype(AnnotationKind kind);

bool is_text_markup(AnnotationKind kind);

// A view-space rectangle in PDF space: the bounding box of its mapped corners
// (lower left, upper right) and the matrix that maps the annotation's own
// space (origin at the rectangle's lower left as displayed, y upwards as
// displayed) into PDF space.
struct PdfPlacement {
  std::array<float, 4> rect{};
  AffineMatrix appearance;
};
PdfPlacement view_rect_to_pdf(const AffineMatrix& to_pdf, const Rect& rect);

// Each point's PDF coordinates, two numbers per point, unrounded.
std::vector<float> points_to_pdf(const std::vector<AnnotationPoint>& points, const AffineMatrix& to_pdf);

// Sets info.rect from the geometry: the quadrilaterals' bounding box (text
// markup), the strokes' or the line's bounding box grown by the stroke
// allowance (ink, line, arrow), otherwise the rectangle raised to at least
// 1 x 1. Without geometry the rectangle stays.
void annotation_rect(AnnotationInfo& info);

// "D:YYYYMMDDHHMMSSZ" of a time in whole seconds since 1970 (UTC).
std::string annotation_date_text(int64_t seconds);
// "qv-YYYYMMDDHHMMSS-hhhh": the date digits and the nanosecond part folded
// into four hexadecimal digits, (n ^ (n >> 16)) & 0xffff.
std::string annotation_name(int64_t seconds, uint32_t nanoseconds);

struct AnnotationDictTarget {
  QPDFObjectHandle page;
  // The current dictionary of an annotation rewritten in place; none for a
  // new one.
  std::optional<QPDFObjectHandle> existing;
  // The image XObject an image stamp's appearance draws.
  std::optional<QPDFObjectHandle> image;
  // Leave /AP and its streams as they are.
  bool keep_appearance = false;
};

// The annotation's dictionary (a direct object the caller stores). Unless
// keep_appearance is set, the generated appearance streams of the old /AP
// are removed and a new appearance is drawn and referenced as /AP /N.
QPDFObjectHandle build_annotation_dict(ObjectDocument& document, const AnnotationInfo& info,
                                       const AffineMatrix& to_pdf, const AnnotationDictTarget& target);

// Three decimals, halves away from zero, as a 32-bit float.
float round_to_thousandths(float value);
// A real object holding the float's shortest fixed-point text (0 when not
// finite).
QPDFObjectHandle exact_real(float value);
