/*
 * Lays the fields given in a Spec over an AnnotationInfo in place. The rectangle acts first and
 * carries quadrilaterals, ink and line with it; a line or ink from the same Spec then replaces the
 * moved one as given. A rectangle, color, font size or stamp that fails its check is skipped,
 * while a fill that does not parse clears the fill.
 */
#include "pdf/annotate/annotation_changes.h"


#include "pdf/annotate/annotation_add.h"
#include "pdf/annotate/annotation_dict.h"
#include "pdf/objects/color.h"

namespace {

// Moves and scales everything placed in the old rectangle into the new one.
void move_into(AnnotationInfo& info, const Box4& to, bool keep_line) {
  const Rect from = info.rect;
  // An old side of zero gives factor 1, so the geometry only shifts. From x 10, w 20 to x 100, w
  // 40 the factor is 2, and a point at 15 lands at 110.
  const float sx = from.w > 0 ? to.w / from.w : 1;
  const float sy = from.h > 0 ? to.h / from.h : 1;
  auto point = [&](AnnotationPoint p) {
    return AnnotationPoint{(p.x - from.x) * sx + to.x, (p.y - from.y) * sy + to.y};
  };
  for (Rect& q : info.quads) q = {(q.x - from.x) * sx + to.x, (q.y - from.y) * sy + to.y, q.w * sx, q.h * sy};
  for (auto& stroke : info.ink) {
    for (AnnotationPoint& p : stroke) p = point(p);
  }
  if (info.line && !keep_line) {
    auto& l = *info.line;
    const AnnotationPoint a = point({l[0], l[1]}), b = point({l[2], l[3]});
    l = {a.x, a.y, b.x, b.y};
  }
  info.rect = to;
}

bool rect_follows_geometry(AnnotationKind kind) {
  return is_text_markup(kind) || kind == AnnotationKind::ink || kind == AnnotationKind::line ||
         kind == AnnotationKind::arrow;
}

}  // namespace

void apply_spec_changes(AnnotationInfo& info, const Spec& spec) {
  if (spec.rect && is_valid_rect(*spec.rect)) move_into(info, *spec.rect, spec.line.has_value());
  if (spec.line) info.line = spec.line;
  if (spec.ink) info.ink = *spec.ink;
  if (spec.color && parse_hex_color(*spec.color)) info.color = *spec.color;
  if (spec.fill) {
    if (parse_hex_color(*spec.fill)) {
      info.fill = *spec.fill;
    } else {
      info.fill.reset();
    }
  }
  if (spec.opacity) info.opacity = limited_opacity(*spec.opacity);
  if (spec.width) info.width = limited_width(*spec.width);
  if (spec.contents) info.contents = *spec.contents;
  if (spec.font_size && *spec.font_size >= 4 && *spec.font_size <= 144) info.font_size = *spec.font_size;
  if (spec.stamp && stamp_preset(*spec.stamp)) info.stamp = spec.stamp;
  // Must come last: it reads the final geometry and stroke width, so the result can differ from
  // the rectangle given.
  if (rect_follows_geometry(info.kind)) annotation_rect(info);
}
