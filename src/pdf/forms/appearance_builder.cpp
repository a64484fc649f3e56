/*
 * Writes PDF drawing operators as lines of text into a builder's buffer and wraps the finished
 * buffer in a form XObject. Callers add operators and resources in drawing order, then hand the
 * builder to finish_appearance, which makes the stream and marks it so that
 * is_generated_appearance can recognise it later. The path writers do not paint, so the caller
 * adds the painting operator; colours have to be set before a path is begun, as PDF allows no
 * colour operator between the two.
 */
#include "pdf/forms/appearance_builder.h"

#include <cmath>

#include "pdf/objects/object_readers.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/objects/stream_data.h"

namespace {

std::string num(float value) { return format_pdf_number(value); }

float box_side(float value) { return value > 0.01f ? value : 0.01f; }

}  // namespace

void push_line(AppearanceBuilder& builder, std::string_view line) {
  builder.content.append(line);
  builder.content.push_back('\n');
}

void fill_color_op(AppearanceBuilder& builder, const RgbColor& color) {
  push_line(builder, num(color.r) + " " + num(color.g) + " " + num(color.b) + " rg");
}

void stroke_color_op(AppearanceBuilder& builder, const RgbColor& color) {
  push_line(builder, num(color.r) + " " + num(color.g) + " " + num(color.b) + " RG");
}

void rect_op(AppearanceBuilder& builder, float x, float y, float w, float h) {
  push_line(builder, num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " re");
}

// Starts at the rightmost point and goes round through top, left and bottom, ending where it
// began. The control points lie k times the radius along the tangents, which brings each curve
// close to a quarter ellipse. With x = y = 0, w = 20 and h = 10, the path starts at (20, 5) and
// the first curve runs to (10, 10) by way of (20, 7.761) and (15.523, 10).
void ellipse_path(AppearanceBuilder& builder, float x, float y, float w, float h) {
  const float rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  const float k = 0.5522848f, kx = k * rx, ky = k * ry;
  auto curve = [&](float x1, float y1, float x2, float y2, float x3, float y3) {
    push_line(builder, num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + num(x3) + " " + num(y3) + " c");
  };
  push_line(builder, num(cx + rx) + " " + num(cy) + " m");
  curve(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  curve(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  curve(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  curve(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
}

QPDFObjectHandle pdf_real(float value) { return QPDFObjectHandle::newReal(num(value)); }

// Passing the builder by value copies the content, but its resource handles still refer to the
// same dictionaries as the caller's, so nothing should be added to those afterwards.
QPDFObjectHandle finish_appearance(AppearanceBuilder builder, QPDF& qpdf, const AffineMatrix& m, float w, float h) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
  QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
  bbox.appendItem(QPDFObjectHandle::newInteger(0));
  bbox.appendItem(QPDFObjectHandle::newInteger(0));
  bbox.appendItem(pdf_real(box_side(w)));
  bbox.appendItem(pdf_real(box_side(h)));
  dict.replaceKey("/BBox", bbox);
  QPDFObjectHandle matrix = QPDFObjectHandle::newArray();
  for (float value : {m.a, m.b, m.c, m.d, m.e, m.f}) matrix.appendItem(pdf_real(value));
  dict.replaceKey("/Matrix", matrix);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  if (builder.fonts.getDictAsMap().size() > 0) resources.replaceKey("/Font", builder.fonts);
  if (builder.ext_g_states.getDictAsMap().size() > 0) resources.replaceKey("/ExtGState", builder.ext_g_states);
  if (builder.x_objects.getDictAsMap().size() > 0) resources.replaceKey("/XObject", builder.x_objects);
  dict.replaceKey("/Resources", resources);
  dict.replaceKey(kGeneratedAppearanceKey, QPDFObjectHandle::newBool(true));
  const auto* data = reinterpret_cast<const uint8_t*>(builder.content.data());
  return new_stream(qpdf, {data, builder.content.size()}, dict);
}

// Tests for the key alone; its value is not looked at.
bool is_generated_appearance(QPDFObjectHandle stream) {
  return stream.isStream() && stream.getDict().hasKey(kGeneratedAppearanceKey);
}

std::optional<RgbColor> mk_color(QPDFObjectHandle widget, const std::string& key) {
  auto mk = dict_get_dict(widget, "/MK");
  if (!mk) return std::nullopt;
  auto value = dict_get_resolved(*mk, key);
  if (!value) return std::nullopt;
  const std::vector<float> components = number_array(*value);
  // The detour through hexadecimal text reduces each component to eight bits. An array that gives
  // no colour ends here with none, just like a missing /MK or key above.
  auto hex = color_array_to_hex(components);
  if (!hex) return std::nullopt;
  return parse_hex_color(*hex);
}
