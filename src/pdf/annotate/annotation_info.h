#pragma once
// Annotations as the interface sees them: the kinds the program knows and
// one listed annotation (AnnotationInfo) with its JSON form.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"

enum class AnnotationKind {
  highlight, underline, strikeout, squiggly, note, ink, square, circle, line, arrow, freetext, stamp, other
};

// "highlight", "underline", ..., "other".
std::string_view annotation_kind_name(AnnotationKind kind);

// The names of the seven stamp presets, as stored in a stamp's /Name.
inline constexpr std::array<std::string_view, 7> kStampPresetNames = {
    "Approved", "NotApproved", "Draft", "Final", "Confidential", "ForComment", "Expired"};

struct AnnotationPoint {
  float x = 0, y = 0;
};

struct AnnotationInfo {
  std::string id;  // "12 0", or empty for a dictionary without an object of its own
  uint32_t page = 0;
  AnnotationKind kind = AnnotationKind::other;
  std::string subtype;
  Rect rect;
  std::optional<std::string> color, fill;
  float opacity = 1;
  float width = 0;
  std::vector<Rect> quads;
  std::vector<std::vector<AnnotationPoint>> ink;
  std::optional<std::array<float, 4>> line;
  std::string contents;
  std::optional<std::string> author, modified;
  float font_size = 12;
  std::optional<std::string> stamp;
  bool image = false;
  bool editable = false;
  bool hidden = false;
};

// The twenty keys in their order; floats in their shortest form, null when
// not finite.
Json annotation_info_json(const AnnotationInfo& info);
