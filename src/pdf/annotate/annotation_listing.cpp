/*
 * Walks the pages in order and turns their annotation dictionaries into AnnotationInfo values in
 * view space. list_annotations computes one page matrix per page and hands it with each /Annots
 * entry to read_annotation, which maps all coordinates through it and returns none for entries
 * that are not shown. list_annotations_job does the same for an engine document and answers JSON.
 * read_annotation also serves the editing of a single annotation, so its defaults and its choice
 * of kind decide what an edit starts from.
 */
#include "pdf/annotate/annotation_listing.h"

#include <algorithm>
#include <cmath>

#include "lib/rounding.h"
#include "pdf/forms/form_fields.h"
#include "pdf/forms/page_view_transform.h"
#include "pdf/objects/color.h"
#include "pdf/objects/object_readers.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_view.h"

namespace {

// Masks for /F, not bit positions: position 2 gives 2 and position 6 gives 32.
constexpr int64_t kAnnotHidden = 2;
constexpr int64_t kAnnotNoView = 32;

std::optional<AnnotationKind> kind_of(const std::string& subtype) {
  // None means the annotation is left out, while an unknown subtype is still listed as other, so a
  // subtype missing from the table below stays visible but cannot be edited.
  if (subtype.empty() || subtype == "Link" || subtype == "Popup" || subtype == "Widget") return std::nullopt;
  static const std::pair<std::string_view, AnnotationKind> kKinds[] = {
      {"Highlight", AnnotationKind::highlight}, {"Underline", AnnotationKind::underline},
      {"StrikeOut", AnnotationKind::strikeout}, {"Squiggly", AnnotationKind::squiggly},
      {"Text", AnnotationKind::note},           {"Ink", AnnotationKind::ink},
      {"Square", AnnotationKind::square},       {"Circle", AnnotationKind::circle},
      {"Line", AnnotationKind::line},           {"FreeText", AnnotationKind::freetext},
      {"Stamp", AnnotationKind::stamp}};
  for (const auto& [name, kind] : kKinds) {
    if (subtype == name) return kind;
  }
  return AnnotationKind::other;
}

AnnotationPoint map_point(const PageMatrix& m, float x, float y) {
  // With a = 1, d = -1, f = 800 and the rest 0, the point (10, 700) becomes (10, 100).
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

std::optional<std::string> color_of(const std::vector<float>& components) { return color_array_to_hex(components); }

bool is_markup(AnnotationKind kind) {
  return kind == AnnotationKind::highlight || kind == AnnotationKind::underline ||
         kind == AnnotationKind::strikeout || kind == AnnotationKind::squiggly;
}

}  // namespace

std::optional<AnnotationInfo> read_annotation(uint32_t page, const PageMatrix& transform,
                                              std::optional<ObjectId> id, QPDFObjectHandle annotation) {
  const std::string subtype = dict_get_name(annotation, "/Subtype").value_or("");
  auto kind = kind_of(subtype);
  if (!kind) return std::nullopt;
  const std::vector<float> r = dict_get_numbers(annotation, "/Rect");
  if (r.size() != 4) return std::nullopt;

  AnnotationInfo info;
  info.page = page;
  info.subtype = subtype;
  // /Rect may give any two opposite corners, so they are sorted first: [200 50 100 20] is passed
  // on as (100, 20) and (200, 50).
  info.rect = transform_rect(transform, std::fmin(r[0], r[2]), std::fmin(r[1], r[3]), std::fmax(r[0], r[2]),
                             std::fmax(r[1], r[3]));
  const std::vector<float> c = dict_get_numbers(annotation, "/C");
  const std::vector<float> ic = dict_get_numbers(annotation, "/IC");
  const std::string da = text_value(annotation, "/DA").value_or("");

  float width = 1;
  // A number /W in /BS wins. A /BS without one falls through to the third number of /Border, and
  // with neither the width stays 1.
  if (auto bs = dict_get_dict(annotation, "/BS"); bs && dict_get_number(*bs, "/W")) {
    width = *dict_get_number(*bs, "/W");
  } else if (auto border = dict_get_numbers(annotation, "/Border"); border.size() >= 3) {
    width = border[2];
  }

  const std::vector<float> quad_points = dict_get_numbers(annotation, "/QuadPoints");
  // Each quad takes eight numbers, and an incomplete last group is dropped: 20 numbers give two
  // quads.
  for (size_t at = 0; at + 8 <= quad_points.size(); at += 8) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Points are mapped before the box is taken, so the box is upright in view space on a
      // rotated page too, whatever order the four corners come in.
      const AnnotationPoint p = map_point(transform, quad_points[at + 2 * k], quad_points[at + 2 * k + 1]);
      // Starting from the first point keeps (0, 0) from being drawn into the box.
      if (k == 0) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
      }
      x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
    }
    info.quads.push_back({x0, y0, x1 - x0, y1 - y0});
  }

  if (auto ink = dict_get_resolved(annotation, "/InkList"); ink && ink->isArray()) {
    for (auto& stroke : ink->aitems()) {
      const std::vector<float> numbers = number_array(stroke);
      std::vector<AnnotationPoint> points;
      // An odd number at the end of a stroke has no partner and is ignored. The stroke is added
      // even when it has no points.
      for (size_t at = 0; at + 2 <= numbers.size(); at += 2) {
        points.push_back(map_point(transform, numbers[at], numbers[at + 1]));
      }
      info.ink.push_back(std::move(points));
    }
  }

  if (auto l = dict_get_numbers(annotation, "/L"); l.size() == 4) {
    const AnnotationPoint a = map_point(transform, l[0], l[1]), b = map_point(transform, l[2], l[3]);
    info.line = std::array<float, 4>{a.x, a.y, b.x, b.y};
  }

  if (*kind == AnnotationKind::line) {
    if (auto ends = dict_get_resolved(annotation, "/LE"); ends && ends->isArray()) {
      // One end other than None is enough, so [None OpenArrow] makes an arrow. The kind must be
      // settled here, before the lines below use it; info.subtype stays "Line".
      for (auto& end : ends->aitems()) {
        auto name = name_string(end);
        if (name && *name != "None") kind = AnnotationKind::arrow;
      }
    }
  }
  if (*kind == AnnotationKind::stamp) info.stamp = dict_get_name(annotation, "/Name");
  if (*kind == AnnotationKind::freetext) {
    // Free text takes its text color from /DA, black when there is none, and its fill from /C. The
    // other kinds use /C for the color and /IC for the fill.
    const RgbColor text = da_text_color(da).value_or(RgbColor{0, 0, 0});
    const std::vector<float> components = {text.r, text.g, text.b};
    info.color = color_of(components).value_or("#000000");
    info.fill = color_of(c);
  } else {
    info.color = color_of(c);
    info.fill = color_of(ic);
  }

  int64_t flags = 0;
  if (auto f = dict_get_number(annotation, "/F")) flags = truncate_to_i64(*f);
  info.hidden = (flags & (kAnnotHidden | kAnnotNoView)) != 0;

  info.id = id ? object_id_text(*id) : std::string();
  // Without an object number there is no id by which an edit could find the dictionary again.
  info.editable = id.has_value() && *kind != AnnotationKind::other;
  const float opacity = dict_get_number(annotation, "/CA").value_or(1);
  // NaN is kept and ends up as null in the JSON; other values are held between 0 and 1, so 1.5
  // becomes 1.
  info.opacity = std::isnan(opacity) ? opacity : std::clamp(opacity, 0.0f, 1.0f);
  // Text markup reports 0 whatever /BS or /Border said, and a negative width counts as 0.
  info.width = is_markup(*kind) ? 0 : (width < 0 ? 0 : width);
  info.contents = text_value(annotation, "/Contents").value_or("");
  info.author = text_value(annotation, "/T");
  info.modified = text_value(annotation, "/M");
  // A missing, zero or negative size leaves the default of 12 in place.
  if (auto size = da_font_size(da); size && *size > 0) info.font_size = *size;
  // Judged by /Name alone, not by the appearance: "Draft" is a preset, while a stamp with another
  // name or none counts as an image.
  info.image = *kind == AnnotationKind::stamp &&
               (!info.stamp || std::find(kStampPresetNames.begin(), kStampPresetNames.end(), *info.stamp) ==
                                   kStampPresetNames.end());
  info.kind = *kind;
  return info;
}

std::vector<AnnotationInfo> list_annotations(QPDF& qpdf) {
  std::vector<AnnotationInfo> list;
  std::vector<QPDFObjectHandle> pages;
  try {
    // A page tree that qpdf cannot walk gives an empty list, not an error.
    pages = qpdf.getAllPages();
  } catch (const std::exception&) {
    return list;
  }
  for (size_t index = 0; index < pages.size(); ++index) {
    const PageMatrix transform = page_view_transform(pages[index]);
    for (QPDFObjectHandle entry : page_annots(pages[index])) {
      // An entry written directly into /Annots has no reference; it is still listed, with an empty
      // id and not editable.
      const std::optional<ObjectId> id = reference_id(entry);
      if (!entry.isDictionary()) continue;
      if (auto info = read_annotation(static_cast<uint32_t>(index), transform, id, entry)) {
        list.push_back(std::move(*info));
      }
    }
  }
  return list;
}

Result<Json> list_annotations_job(Engine& engine, DocumentId id) {
  auto view = load_object_view(engine, id);
  if (!view) return fail(std::move(view.error()));
  return object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<Json> {
    Json list = Json::array();
    for (const AnnotationInfo& info : list_annotations((*view)->qpdf())) list.push_back(annotation_info_json(info));
    return list;
  });
}
