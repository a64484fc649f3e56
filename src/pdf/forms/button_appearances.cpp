/*
 * Draws the on state of a check box or radio button with path operators, pairs it with an empty
 * stream for "Off", and hangs both on the widget as its normal appearance.
 */
#include "pdf/forms/button_appearances.h"

#include <cmath>

#include "pdf/forms/appearance_builder.h"
#include "pdf/objects/pdf_number.h"

void add_button_appearances(QPDF& qpdf, QPDFObjectHandle widget, FieldKind kind, const std::string& on_state,
                            float w, float h) {
  const float side = std::fmin(w, h);
  AppearanceBuilder on;
  fill_color_op(on, {0, 0, 0});
  if (kind == FieldKind::checkbox) {
    stroke_color_op(on, {0, 0, 0});
    // Stroke thickness follows the shorter side and the points follow each side. A 20 × 10 box
    // gets a stroke of 1 from (4, 5) through (8.4, 2.5) to (16, 7.8).
    push_line(on, format_pdf_number(0.1f * side) + " w 1 J 1 j");
    push_line(on, format_pdf_number(0.2f * w) + " " + format_pdf_number(0.5f * h) + " m " +
                      format_pdf_number(0.42f * w) + " " + format_pdf_number(0.25f * h) + " l " +
                      format_pdf_number(0.8f * w) + " " + format_pdf_number(0.78f * h) + " l S");
  } else {
    // The dot is half the shorter side and centred: a 20 × 10 box gives d = 5 at (7.5, 2.5).
    const float d = 0.5f * side;
    ellipse_path(on, (w - d) / 2, (h - d) / 2, d, d);
    push_line(on, "f");
  }
  const AffineMatrix identity{};
  QPDFObjectHandle on_stream = finish_appearance(std::move(on), qpdf, identity, w, h);
  QPDFObjectHandle off_stream = finish_appearance(AppearanceBuilder{}, qpdf, identity, w, h);
  QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
  states.replaceKey("/" + on_state, on_stream);
  states.replaceKey("/Off", off_stream);
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", states);
  widget.replaceKey("/AP", ap);
}
