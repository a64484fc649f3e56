/*
 * Reads a Spec from JSON, as an object or as a positional array. Both forms go through read_field,
 * which picks the reader for a field by its position in kSpecKeys and stores the result. The
 * readers return either a value or an error text, and the first error ends the whole reading, so a
 * caller never gets a half-filled Spec. Names of kinds are matched against annotation_kind_name,
 * which keeps reading and writing in step.
 */
#include "pdf/annotate/annotation_spec.h"


namespace {

using Failure = std::unexpected<std::string>;

// The order is part of the format: an entry's position is its index in the array form and its case
// number in read_field. A new key has to be added in both places, and the number 14 in the length
// error below is written by hand.
constexpr std::array<const char*, 14> kSpecKeys = {"kind",  "rect",  "quads",   "ranges",   "ink",
                                                     "line",  "color", "fill",    "opacity",  "width",
                                                     "contents", "fontSize", "stamp", "image"};

// A kind missing here could not be read from JSON, since annotation_kind_from_name searches this
// list. The length is fixed, so with fewer than 13 entries the rest would silently be highlight,
// the enumerator with value 0. The order is also that of the names in read_kind's error.
constexpr std::array<AnnotationKind, 13> kAllKinds = {
    AnnotationKind::highlight, AnnotationKind::underline, AnnotationKind::strikeout, AnnotationKind::squiggly,
    AnnotationKind::note,      AnnotationKind::ink,       AnnotationKind::square,    AnnotationKind::circle,
    AnnotationKind::line,      AnnotationKind::arrow,     AnnotationKind::freetext,  AnnotationKind::stamp,
    AnnotationKind::other};

std::string length_error(size_t found, std::string_view expected) {
  return "invalid length " + std::to_string(found) + ", expected " + std::string(expected);
}

// Accepts the plain name, "ink", or an object with that name as its one key and null as its value,
// {"ink": null}. Any other shape is a type error, and a well-formed but unknown name gets an error
// listing the allowed ones.
std::expected<AnnotationKind, std::string> read_kind(const Json& value) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return Failure(invalid_type(value, "enum AnnotationKind"));
  }
  if (auto kind = annotation_kind_from_name(name)) return *kind;
  std::string names;
  for (AnnotationKind kind : kAllKinds) {
    names += (names.empty() ? "`" : ", `") + std::string(annotation_kind_name(kind)) + "`";
  }
  return Failure("unknown variant `" + name + "`, expected one of " + names);
}

std::expected<Box4, std::string> read_box(const Json& value) {
  return read_rect_json(value, "struct Box4", "struct Box4 with 4 elements");
}

std::expected<std::vector<Box4>, std::string> read_boxes(const Json& value) {
  if (!value.is_array()) return Failure(invalid_type(value, "a sequence"));
  std::vector<Box4> boxes;
  // An empty array gives an empty list, which is a set field and not the same as an absent one.
  // The first bad box ends the reading, and its error does not say which element it was.
  for (const Json& element : value) {
    auto box = read_box(element);
    if (!box) return Failure(box.error());
    boxes.push_back(*box);
  }
  return boxes;
}

// Each range is a pair of unsigned numbers. Their order is not compared, so [[5, 2]] is read as it
// stands, and the code using the ranges has to deal with a start beyond the end.
std::expected<std::vector<std::pair<uint64_t, uint64_t>>, std::string> read_ranges(const Json& value) {
  if (!value.is_array()) return Failure(invalid_type(value, "a sequence"));
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (const Json& element : value) {
    if (!element.is_array()) return Failure(invalid_type(element, "an array of length 2"));
    if (element.size() != 2) return Failure(length_error(element.size(), "an array of length 2"));
    auto start = json_to<uint64_t>(element[0]);
    if (!start) return Failure(start.error());
    auto end = json_to<uint64_t>(element[1]);
    if (!end) return Failure(end.error());
    ranges.emplace_back(*start, *end);
  }
  return ranges;
}

std::expected<AnnotationPoint, std::string> read_point(const Json& value) {
  if (!value.is_array()) return Failure(invalid_type(value, "an array of length 2"));
  if (value.size() != 2) return Failure(length_error(value.size(), "an array of length 2"));
  auto x = json_to<float>(value[0]);
  if (!x) return Failure(x.error());
  auto y = json_to<float>(value[1]);
  if (!y) return Failure(y.error());
  return AnnotationPoint{*x, *y};
}

std::expected<std::vector<std::vector<AnnotationPoint>>, std::string> read_ink(const Json& value) {
  if (!value.is_array()) return Failure(invalid_type(value, "a sequence"));
  std::vector<std::vector<AnnotationPoint>> strokes;
  // Three levels deep: strokes, points, then two numbers. [[[1, 2], [3, 4]]] is one stroke of two
  // points, and [[]] is one stroke without points, which is accepted.
  for (const Json& stroke : value) {
    if (!stroke.is_array()) return Failure(invalid_type(stroke, "a sequence"));
    std::vector<AnnotationPoint> points;
    for (const Json& element : stroke) {
      auto point = read_point(element);
      if (!point) return Failure(point.error());
      points.push_back(*point);
    }
    strokes.push_back(std::move(points));
  }
  return strokes;
}

std::expected<std::array<float, 4>, std::string> read_line(const Json& value) {
  if (!value.is_array()) return Failure(invalid_type(value, "an array of length 4"));
  // The length is checked before the loop, which indexes four elements without looking at the size
  // again.
  if (value.size() != 4) return Failure(length_error(value.size(), "an array of length 4"));
  std::array<float, 4> line{};
  for (size_t i = 0; i < 4; ++i) {
    auto number = json_to<float>(value[i]);
    if (!number) return Failure(number.error());
    line[i] = *number;
  }
  return line;
}

std::expected<std::optional<std::string>, std::string> read_optional_text(const Json* value) {
  // A null pointer stands for a key or element that was not there, and JSON null is treated the
  // same.
  if (!value || value->is_null()) return std::nullopt;
  auto text = json_to<std::string>(*value);
  if (!text) return Failure(text.error());
  return std::optional<std::string>(std::move(*text));
}

// Takes {"path": ..., "base64": ...} or the array [path, base64], which may be shorter. Having
// neither is no error at this point: read_image_source answers "IMAGE_INVALID" for a source
// without both.
std::expected<ImageSource, std::string> read_image(const Json& value) {
  const Json* path = nullptr;
  const Json* base64 = nullptr;
  if (value.is_array()) {
    if (value.size() > 2) return Failure(length_error(value.size(), "struct ImageSource with 2 elements"));
    if (value.size() > 0) path = &value[0];
    if (value.size() > 1) base64 = &value[1];
  } else if (value.is_object()) {
    if (auto found = value.find("path"); found != value.end()) path = &*found;
    if (auto found = value.find("base64"); found != value.end()) base64 = &*found;
  } else {
    return Failure(invalid_type(value, "struct ImageSource"));
  }
  ImageSource source;
  // path is read first, so when both have the wrong type the error is the one for path.
  auto path_text = read_optional_text(path);
  if (!path_text) return Failure(path_text.error());
  source.path = std::move(*path_text);
  auto base64_text = read_optional_text(base64);
  if (!base64_text) return Failure(base64_text.error());
  source.base64 = std::move(*base64_text);
  return source;
}

// Reads the field at position index (0-based, in kSpecKeys order) into spec.
std::expected<void, std::string> read_field(Spec& spec, size_t index, const Json& value) {
  // Null leaves the field unset, just like an absent key, so null cannot be used to ask for a
  // field to be cleared. In the array form it serves to skip a position.
  if (value.is_null()) return {};
  // Generic because each reader returns its own type: an error text is passed on unchanged, and a
  // value is moved into the matching optional.
  auto store = [](auto& field, auto read) -> std::expected<void, std::string> {
    if (!read) return Failure(read.error());
    field = std::move(*read);
    return {};
  };
  switch (index) {
    case 0: return store(spec.kind, read_kind(value));
    case 1: return store(spec.rect, read_box(value));
    case 2: return store(spec.quads, read_boxes(value));
    case 3: return store(spec.ranges, read_ranges(value));
    case 4: return store(spec.ink, read_ink(value));
    case 5: return store(spec.line, read_line(value));
    case 6: return store(spec.color, json_to<std::string>(value));
    case 7: return store(spec.fill, json_to<std::string>(value));
    case 8: return store(spec.opacity, json_to<float>(value));
    case 9: return store(spec.width, json_to<float>(value));
    case 10: return store(spec.contents, json_to<std::string>(value));
    case 11: return store(spec.font_size, json_to<float>(value));
    case 12: return store(spec.stamp, json_to<std::string>(value));
    // Index 13, the image. Both callers keep the index below kSpecKeys.size(), so nothing larger
    // arrives here.
    default: return store(spec.image, read_image(value));
  }
}

}  // namespace

std::optional<AnnotationKind> annotation_kind_from_name(std::string_view name) {
  // The comparison is exact, so "Ink" finds nothing where "ink" does.
  for (AnnotationKind kind : kAllKinds) {
    if (annotation_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

template <>
std::expected<Spec, std::string> json_to<Spec>(const Json& value) {
  Spec spec;
  if (value.is_array()) {
    // Fewer than 14 elements are fine and leave the later fields unset: ["ink", null, null, null,
    // [[[1, 2], [3, 4]]]] sets only the kind and one stroke.
    if (value.size() > kSpecKeys.size()) return Failure(length_error(value.size(), "struct Spec with 14 elements"));
    for (size_t i = 0; i < value.size(); ++i) {
      if (auto read = read_field(spec, i, value[i]); !read) return Failure(read.error());
    }
    return spec;
  }
  if (!value.is_object()) return Failure(invalid_type(value, "struct Spec"));
  // A repeated key was refused when the argument holding it was read.
  for (size_t i = 0; i < kSpecKeys.size(); ++i) {
    // Fields are looked up in kSpecKeys order, not in the order of the object, so {"width": "x",
    // "kind": 3} reports the error for kind.
    auto found = value.find(kSpecKeys[i]);
    if (found == value.end()) continue;
    if (auto read = read_field(spec, i, *found); !read) return Failure(read.error());
  }
  return spec;
}
