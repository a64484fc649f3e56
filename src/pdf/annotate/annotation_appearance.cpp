/*
 * Draws an annotation's appearance as PDF content operators. build_annotation_appearance sets up a
 * builder and a Canvas for the annotation's rectangle and picks a draw function by kind; that
 * function appends operators and registers the resources they name in the same builder, and
 * finish_appearance turns the result into an object. View space has y growing downwards, while the
 * appearance has its origin at the lower left with y growing upwards, so view coordinates are
 * shifted and flipped. The operators run in order, so opacity, colours and widths must precede the
 * painting they apply to.
 */
#include "pdf/annotate/annotation_appearance.h"

#include <algorithm>
#include <cmath>

#include "pdf/annotate/annotation_dict.h"
#include "pdf/forms/appearance_fonts.h"
#include "pdf/objects/object_writers.h"
#include "pdf/objects/pdf_number.h"

namespace {

std::string num(float value) { return format_pdf_number(value); }

// Points of one squiggly zigzag at most: enough for any quadrilateral a
// valid rectangle can hold (100,000 points at the least step of 1.5).
constexpr size_t kMaxZigzagPoints = 70'000;

std::string nums(std::initializer_list<float> values) {
  std::string text;
  for (float value : values) {
    if (!text.empty()) text += ' ';
    text += num(value);
  }
  return text;
}

// The drawing context of one appearance: its size, colours and the mapping
// from view space into it.
struct Canvas {
  AppearanceBuilder& builder;
  const AnnotationInfo& info;
  float w = 0, h = 0;
  RgbColor color;
  std::optional<RgbColor> fill;

  // Shifts to the rectangle's corner and flips y: with the rectangle at (100, 50) and height 20,
  // the view point (110, 55) becomes (10, 15).
  AnnotationPoint local(AnnotationPoint p) const { return {p.x - info.rect.x, info.rect.y + info.rect.h - p.y}; }
};

void draw_highlight(Canvas& c) {
  // Multiply lets dark text show through the colour. Naming a blend mode also forces a graphics
  // state at full opacity.
  push_ext_gstate(c.builder, "Multiply", c.info.opacity);
  fill_color_op(c.builder, c.color);
  for (const Rect& q : c.info.quads) {
    // PDF rectangles start at the lower left corner, which is q.y + q.h in view space.
    rect_op(c.builder, q.x - c.info.rect.x, c.info.rect.y + c.info.rect.h - (q.y + q.h), q.w, q.h);
    push_line(c.builder, "f");
  }
}

void draw_text_line(Canvas& c) {
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  stroke_color_op(c.builder, c.color);
  for (const Rect& q : c.info.quads) {
    const float x0 = q.x - c.info.rect.x;
    const float b = c.info.rect.y + c.info.rect.h - (q.y + q.h);
    // Thickness follows the text height: 14 gives 1, and below 11.2 the floor of 0.8 applies.
    const float lw = std::fmax(q.h / 14, 0.8f);
    push_line(c.builder, num(lw) + " w");
    if (c.info.kind == AnnotationKind::squiggly) {
      // Height 12 gives a step of 2. The floor of 1.5 bounds the number of points for a given
      // length.
      const float step = std::fmax(q.h / 6, 1.5f);
      std::vector<AnnotationPoint> points;
      float along = 0;
      // A quadrilateral stretched by an update can be very long: the zigzag
      // stops after kMaxZigzagPoints rather than running without end.
      for (size_t k = 0; along <= q.w && k < kMaxZigzagPoints; ++k, along += step) {
        // Even points lie on the base line and odd ones a step higher, which makes the zigzag.
        points.push_back({x0 + along, b + lw + (k % 2 == 1 ? step : 0)});
      }
      stroke_path(c.builder, points, false);
      push_line(c.builder, "S");
      continue;
    }
    // Underlines sit one line width above the bottom edge, strikeouts at 42 percent of the height:
    // 4.2 for a height of 10.
    const float y = c.info.kind == AnnotationKind::underline ? b + lw : b + 0.42f * q.h;
    push_line(c.builder, nums({x0, y}) + " m " + nums({x0 + q.w, y}) + " l S");
  }
}

void draw_note(Canvas& c) {
  const float w = c.w, h = c.h;
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  fill_color_op(c.builder, c.color);
  stroke_color_op(c.builder, {0.25f, 0.25f, 0.25f});
  push_line(c.builder, "0.8 w 1 j");
  push_line(c.builder, "1 " + num(0.3f * h) + " m " + nums({w - 1, 0.3f * h}) + " l " + nums({w - 1, h - 1}) +
                           " l " + nums({1, h - 1}) + " l " + num(0.25f * w) + " 1 l " + nums({0.45f * w, 0.3f * h}) +
                           " l 1 " + num(h - 1) + " l h B");
  for (int k = 0; k < 3; ++k) {
    // Three strokes, standing for lines of text, at 0.78, 0.63 and 0.48 of the height.
    const float y = (0.78f - 0.15f * static_cast<float>(k)) * h;
    push_line(c.builder, nums({0.2f * w, y}) + " m " + nums({0.8f * w, y}) + " l S");
  }
}

void draw_ink(Canvas& c) {
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  stroke_color_op(c.builder, c.color);
  // The floor of 0.1 avoids width 0, which PDF takes as the thinnest line the device can draw.
  // Round caps and joins suit freehand strokes.
  push_line(c.builder, num(std::fmax(c.info.width, 0.1f)) + " w 1 J 1 j");
  for (const auto& stroke : c.info.ink) {
    std::vector<AnnotationPoint> points;
    for (const AnnotationPoint& p : stroke) points.push_back(c.local(p));
    stroke_path(c.builder, points, true);
    push_line(c.builder, "S");
  }
}

void draw_shape(Canvas& c) {
  const float width = c.info.width;
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  stroke_color_op(c.builder, c.color);
  push_line(c.builder, num(width) + " w");
  if (c.fill) fill_color_op(c.builder, *c.fill);
  // A stroke is centred on its path, so moving the path in by half the width keeps it inside the
  // box: width 4 in a box of 100 gives an inset of 2 and a size of 96.
  const float inset = width / 2;
  // A border wider than the box would give a negative size; 0.1 is the least.
  const float w = std::fmax(c.w - width, 0.1f), h = std::fmax(c.h - width, 0.1f);
  if (c.info.kind == AnnotationKind::square) {
    rect_op(c.builder, inset, inset, w, h);
  } else {
    ellipse_path(c.builder, inset, inset, w, h);
  }
  // With a fill and no width only the interior is painted, since a zero-width stroke would still
  // leave a thin line.
  push_line(c.builder, c.fill ? (width > 0 ? "B" : "f") : "S");
}

void draw_line(Canvas& c) {
  if (!c.info.line) return;
  const auto& l = *c.info.line;
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  stroke_color_op(c.builder, c.color);
  push_line(c.builder, num(std::fmax(c.info.width, 0.1f)) + " w 1 J 1 j");
  const AnnotationPoint p1 = c.local({l[0], l[1]}), p2 = c.local({l[2], l[3]});
  push_line(c.builder, nums({p1.x, p1.y}) + " m " + nums({p2.x, p2.y}) + " l S");
  if (c.info.kind != AnnotationKind::arrow) return;
  const float dx = p2.x - p1.x, dy = p2.y - p1.y;
  // The floor prevents a division by zero when both ends coincide; the direction is then zero and
  // the head shrinks to the end point.
  const float length = std::fmax(std::sqrt(dx * dx + dy * dy), 0.001f);
  const float ux = dx / length, uy = dy / length;
  const float head = std::fmax(3 * c.info.width, 8.0f);
  // The two barbs run back from the tip, turned about 25 degrees to either side. A horizontal line
  // ending at (100, 50) with width 2 has a head of 8 and barbs near (92.75, 46.62) and (92.75,
  // 53.38).
  const AnnotationPoint a{p2.x - (0.906f * ux - 0.423f * uy) * head, p2.y - (0.906f * uy + 0.423f * ux) * head};
  const AnnotationPoint b{p2.x - (0.906f * ux + 0.423f * uy) * head, p2.y - (0.906f * uy - 0.423f * ux) * head};
  push_line(c.builder, nums({a.x, a.y}) + " m " + nums({p2.x, p2.y}) + " l " + nums({b.x, b.y}) + " l S");
}

void draw_free_text(Canvas& c, ObjectDocument& document) {
  const float w = c.w, h = c.h, width = c.info.width;
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  if (c.fill) {
    fill_color_op(c.builder, *c.fill);
    rect_op(c.builder, 0, 0, w, h);
    push_line(c.builder, "f");
  }
  if (width > 0) {
    stroke_color_op(c.builder, c.color);
    push_line(c.builder, num(width) + " w");
    rect_op(c.builder, width / 2, width / 2, w - width, h - width);
    push_line(c.builder, "S");
  }
  const AppearanceFonts fonts = appearance_fonts(document, c.info.contents);
  add_font_resources(c.builder, fonts);
  // Clips to the box from here on, so text that is too long is cut at the edge. The background and
  // border are already drawn.
  push_line(c.builder, nums({0, 0, w, h}) + " re W n");
  fill_color_op(c.builder, c.color);
  const float size = c.info.font_size;
  const float inset = width + 2;
  const float ascent = font_extent(fonts, size).first;
  // y is a baseline, so the first line lies one ascent below the inset: height 100, width 0 and
  // ascent 11 give 87.
  float y = h - inset - ascent;
  for (const std::string& line : wrap_lines(fonts, c.info.contents, size, std::fmax(w - 2 * inset, 1.0f))) {
    // An empty line writes nothing but still moves y down, which keeps blank lines visible.
    if (!line.empty()) push_line(c.builder, text_op(fonts, line, inset, y, size));
    y -= 1.2f * size;
  }
}

void draw_image_stamp(Canvas& c, QPDFObjectHandle image) {
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  c.builder.x_objects.replaceKey("/Im0", image);
  // An image fills the unit square, so the matrix scales it to the box; q and Q keep that scaling
  // from what follows.
  push_line(c.builder, "q " + num(c.w) + " 0 0 " + num(c.h) + " 0 0 cm /Im0 Do Q");
}

void draw_label_stamp(Canvas& c, ObjectDocument& document) {
  const auto preset = stamp_preset(c.info.stamp.value_or(""));
  const std::string label(preset ? preset->label : "APPROVED");
  const float w = c.w, h = c.h;
  push_ext_gstate(c.builder, std::nullopt, c.info.opacity);
  stroke_color_op(c.builder, c.color);
  const float lw = std::fmax(0.06f * h, 1.0f);
  push_line(c.builder, num(lw) + " w");
  // The second limit keeps the corners of a narrow stamp from meeting: a box of 160 by 50 gives a
  // radius of 9.
  const float r = std::fmin(0.18f * h, 0.25f * w);
  const float half = lw / 2, x0 = half, y0 = half, x1 = w - half, y1 = h - half;
  // The usual factor for drawing a quarter circle as one cubic curve.
  const float k = 0.5522848f * r;
  // The first two values end a straight side; the other six are the curve around the corner. The
  // tail closes the path on the last call.
  auto corner = [&](std::initializer_list<float> values, const char* tail) {
    const std::vector<float> v(values);
    push_line(c.builder, nums({v[0], v[1]}) + " l " + nums({v[2], v[3], v[4], v[5], v[6], v[7]}) + " c" + tail);
  };
  // Starts on the bottom edge after the lower left corner and runs counter-clockwise, so the calls
  // below must keep their order.
  push_line(c.builder, nums({x0 + r, y0}) + " m");
  corner({x1 - r, y0, x1 - r + k, y0, x1, y0 + r - k, x1, y0 + r}, "");
  corner({x1, y1 - r, x1, y1 - r + k, x1 - r + k, y1, x1 - r, y1}, "");
  corner({x0 + r, y1, x0 + r - k, y1, x0, y1 - r + k, x0, y1 - r}, "");
  corner({x0, y0 + r, x0, y0 + r - k, x0 + r - k, y0, x0 + r, y0}, " h");
  push_line(c.builder, "S");
  const AppearanceFonts fonts = appearance_fonts(document, label);
  add_font_resources(c.builder, fonts);
  const float unit_width = std::fmax(text_width(fonts, label, 1), 0.01f);
  // Takes half the height or the size at which the label fills the free width, whichever is less.
  // For 160 by 50 the line is 3 and the radius 9, leaving 139; a unit width of 5 would allow 27.8,
  // so 25 wins. The floor of 2 keeps tiny stamps positive.
  const float size = std::fmax(std::fmin(0.5f * h, (w - 4 * lw - r) / unit_width), 2.0f);
  const float label_width = text_width(fonts, label, size);
  const auto [ascent, descent] = font_extent(fonts, size);
  fill_color_op(c.builder, c.color);
  std::string text = text_op(fonts, label, (w - label_width) / 2, (h - (ascent + descent)) / 2, size);
  // Text mode 2 fills and strokes the glyphs, which thickens them; size 25 gives a stroke of 0.75
  // in the same colour as the fill.
  const std::string bold = "BT\n2 Tr " + num(0.03f * size) + " w\n";
  // The search resumes behind the inserted text, because bold itself begins with the sought "BT"
  // and would otherwise be found again without end.
  for (size_t at = text.find("BT\n"); at != std::string::npos; at = text.find("BT\n", at + bold.size())) {
    text.replace(at, 3, bold);
  }
  push_line(c.builder, text);
}

}  // namespace

void push_ext_gstate(AppearanceBuilder& builder, std::optional<std::string_view> blend_mode, float opacity) {
  // Near-full opacity without a blend mode is the default state, so no resource is written.
  if (opacity >= 0.999f && !blend_mode) return;
  const std::string name = "GS" + std::to_string(builder.gs_count++);
  // NaN is handled apart because std::clamp would pass it through.
  const float limited = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
  QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
  state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
  set_real_entry(state, "/CA", limited);
  set_real_entry(state, "/ca", limited);
  if (blend_mode) state.replaceKey("/BM", QPDFObjectHandle::newName("/" + std::string(*blend_mode)));
  builder.ext_g_states.replaceKey("/" + name, state);
  push_line(builder, "/" + name + " gs");
}

void stroke_path(AppearanceBuilder& builder, const std::vector<AnnotationPoint>& points, bool smooth) {
  if (points.empty()) return;
  push_line(builder, nums({points[0].x, points[0].y}) + " m");
  if (points.size() == 1) {
    // A single point gets a tiny segment, so that a round cap leaves a visible dot.
    push_line(builder, nums({points[0].x + 0.01f, points[0].y}) + " l");
    return;
  }
  if (!smooth || points.size() < 3) {
    for (size_t i = 1; i < points.size(); ++i) push_line(builder, nums({points[i].x, points[i].y}) + " l");
    return;
  }
  constexpr float kTwoThirds = 0.6666667f;
  // The smooth path runs through the midpoints between neighbours and uses each inner point as the
  // control of a quadratic curve, so the joints have no corners.
  AnnotationPoint mid{(points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2};
  push_line(builder, nums({mid.x, mid.y}) + " l");
  for (size_t i = 2; i < points.size(); ++i) {
    const AnnotationPoint q = points[i - 1];
    const AnnotationPoint next{(q.x + points[i].x) / 2, (q.y + points[i].y) / 2};
    // PDF has only cubic curves, so each control lies two thirds of the way to q. For (0, 0), (10,
    // 0), (10, 10) the curve runs from (5, 0) to (10, 5) with controls near (8.33, 0) and (10,
    // 1.67).
    const AnnotationPoint c1{mid.x + kTwoThirds * (q.x - mid.x), mid.y + kTwoThirds * (q.y - mid.y)};
    const AnnotationPoint c2{next.x + kTwoThirds * (q.x - next.x), next.y + kTwoThirds * (q.y - next.y)};
    push_line(builder, nums({c1.x, c1.y, c2.x, c2.y, next.x, next.y}) + " c");
    mid = next;
  }
  // The curves stop halfway to the last point, so a straight piece completes the path.
  push_line(builder, nums({points.back().x, points.back().y}) + " l");
}

QPDFObjectHandle build_annotation_appearance(ObjectDocument& document, const AnnotationInfo& info,
                                             const AffineMatrix& to_pdf, std::optional<QPDFObjectHandle> image) {
  AppearanceBuilder builder;
  // The canvas holds references to builder and info, so both must outlive it. A missing or
  // unreadable colour becomes black, an unreadable fill none.
  Canvas canvas{builder, info, info.rect.w, info.rect.h,
                (info.color ? parse_hex_color(*info.color) : std::nullopt).value_or(RgbColor{0, 0, 0}),
                info.fill ? parse_hex_color(*info.fill) : std::nullopt};
  switch (info.kind) {
    case AnnotationKind::highlight: draw_highlight(canvas); break;
    case AnnotationKind::underline:
    case AnnotationKind::strikeout:
    case AnnotationKind::squiggly: draw_text_line(canvas); break;
    case AnnotationKind::note: draw_note(canvas); break;
    case AnnotationKind::ink: draw_ink(canvas); break;
    case AnnotationKind::square:
    case AnnotationKind::circle: draw_shape(canvas); break;
    case AnnotationKind::line:
    case AnnotationKind::arrow: draw_line(canvas); break;
    case AnnotationKind::freetext: draw_free_text(canvas, document); break;
    case AnnotationKind::stamp:
      if (image) {
        draw_image_stamp(canvas, *image);
      } else {
        draw_label_stamp(canvas, document);
      }
      break;
    case AnnotationKind::other: break;
  }
  const PdfPlacement placement = view_rect_to_pdf(to_pdf, info.rect);
  // Drawing used the view-sized box; its size goes along with the placement's matrix. The builder
  // is moved away here, so nothing may draw through the canvas afterwards.
  return finish_appearance(std::move(builder), document.qpdf(), placement.appearance, info.rect.w, info.rect.h);
}
