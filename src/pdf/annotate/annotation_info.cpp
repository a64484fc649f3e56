/*
 * Turns one AnnotationInfo into the JSON object the interface receives. annotation_info_json
 * writes each key unconditionally, so an unset optional comes out as null instead of leaving its
 * key out, and a reader can count on the full set. The kind goes out as the text from
 * annotation_kind_name, the same table annotation_kind_from_name searches when a Spec is read, so
 * changing a name there changes both directions.
 */
#include "pdf/annotate/annotation_info.h"

std::string_view annotation_kind_name(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::highlight: return "highlight";
    case AnnotationKind::underline: return "underline";
    case AnnotationKind::strikeout: return "strikeout";
    case AnnotationKind::squiggly: return "squiggly";
    case AnnotationKind::note: return "note";
    case AnnotationKind::ink: return "ink";
    case AnnotationKind::square: return "square";
    case AnnotationKind::circle: return "circle";
    case AnnotationKind::line: return "line";
    case AnnotationKind::arrow: return "arrow";
    case AnnotationKind::freetext: return "freetext";
    case AnnotationKind::stamp: return "stamp";
    case AnnotationKind::other: return "other";
  }
  // The switch has no default label, so a compiler can warn when a new kind gets no name; this
  // line covers a value outside the enumerators.
  return "other";
}

namespace {

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json annotation_info_json(const AnnotationInfo& info) {
  Json json = Json::object();
  json["id"] = info.id;
  json["page"] = info.page;
  json["kind"] = std::string(annotation_kind_name(info.kind));
  json["subtype"] = info.subtype;
  json["rect"] = write_rect_json(info.rect);
  json["color"] = optional_text(info.color);
  json["fill"] = optional_text(info.fill);
  json["opacity"] = json_f32(info.opacity);
  json["width"] = json_f32(info.width);
  json["quads"] = write_rect_list_json(info.quads);
  Json ink = Json::array();
  for (const auto& stroke : info.ink) {
    Json points = Json::array();
    // A point is a pair, not an object, the shape read_point accepts in a Spec: a stroke from (1,
    // 2) to (3, 4) is [[1, 2], [3, 4]].
    for (const auto& point : stroke) points.push_back(Json::array({json_f32(point.x), json_f32(point.y)}));
    ink.push_back(std::move(points));
  }
  json["ink"] = std::move(ink);
  if (info.line) {
    Json line = Json::array();
    for (float value : *info.line) line.push_back(json_f32(value));
    json["line"] = std::move(line);
  } else {
    json["line"] = nullptr;
  }
  json["contents"] = info.contents;
  json["author"] = optional_text(info.author);
  json["modified"] = optional_text(info.modified);
  json["fontSize"] = json_f32(info.font_size);
  json["stamp"] = optional_text(info.stamp);
  json["image"] = info.image;
  json["editable"] = info.editable;
  json["hidden"] = info.hidden;
  return json;
}
