#pragma once
// What the interface sends to create or change an annotation: a Spec, every
// field optional, read from a JSON object (keys matched exactly, others
// ignored) or an array of the fields in order. The reading checks only the
// JSON shape; the commands decide what the values mean.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/annotate/annotation_info.h"

// A rectangle {x, y, w, h} in view space inside a Spec.
using Box4 = Rect;

struct ImageSource {
  std::optional<std::string> path;
  std::optional<std::string> base64;
};

struct Spec {
  std::optional<AnnotationKind> kind;
  std::optional<Box4> rect;
  std::optional<std::vector<Box4>> quads;
  std::optional<std::vector<std::pair<uint64_t, uint64_t>>> ranges;
  std::optional<std::vector<std::vector<AnnotationPoint>>> ink;
  std::optional<std::array<float, 4>> line;
  std::optional<std::string> color;
  std::optional<std::string> fill;
  std::optional<float> opacity;
  std::optional<float> width;
  std::optional<std::string> contents;
  std::optional<float> font_size;
  std::optional<std::string> stamp;
  std::optional<ImageSource> image;
};

// The kind of its lower-case name; none for any other text.
std::optional<AnnotationKind> annotation_kind_from_name(std::string_view name);

template <> std::expected<Spec, std::string> json_to<Spec>(const Json& value);
