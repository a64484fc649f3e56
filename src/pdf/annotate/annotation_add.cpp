/*
 * Turns a Spec into one new annotation on a page. add_annotation checks document, page and kind,
 * works out the markup rectangles or reads the stamp picture, and lets model_of fill in defaults
 * and check_kind apply the kind's rules. Only then does apply_annotation_edit run the lambda that
 * builds the dictionary and appends it to the page. The new object's id is noted inside that
 * lambda and translated after the save, and add_annotation_job returns it with the document's
 * state.
 */
#include "pdf/annotate/annotation_add.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/annotate/annotation_dict.h"
#include "pdf/annotate/annotation_image.h"
#include "pdf/annotate/image/image_bytes.h"
#include "pdf/document/documents.h"
#include "pdf/annotate/annotation_edit_protocol.h"
#include "pdf/forms/page_view_transform.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/object_writers.h"
#include "pdf/text/text_find.h"

namespace {

struct KindDefaults {
  const char* color;
  float opacity;
  float width;
};

// Values used where the spec gives none. Width 0 leaves free text without a border, and text
// markups take their line thickness from the height of each quadrilateral instead.
KindDefaults defaults_of(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::highlight: return {"#ffd400", 0.45f, 0};
    case AnnotationKind::underline: return {"#2563eb", 1, 0};
    case AnnotationKind::strikeout: return {"#e11d48", 1, 0};
    case AnnotationKind::squiggly: return {"#2563eb", 1, 0};
    case AnnotationKind::note: return {"#ffd400", 1, 1.5f};
    case AnnotationKind::ink: return {"#e11d48", 1, 2};
    case AnnotationKind::freetext: return {"#111111", 1, 0};
    case AnnotationKind::stamp: return {"#111111", 1, 1.5f};
    default: return {"#e11d48", 1, 1.5f};
  }
}


bool joins(const Rect& last, const Rect& box) {
  const float least = std::fmin(last.h, box.h);
  // The negated test also rejects NaN, and it keeps the division below away from zero.
  if (!(least > 0)) return false;
  float overlap = std::fmin(last.y + last.h, box.y + box.h) - std::fmax(last.y, box.y);
  if (!(overlap > 0)) overlap = 0;
  // Same line means an overlap of at least half the lower height, a gap under three times the
  // greater height, and a box not lying further back than its own height. With equal y and heights
  // of 10, a box 2 after the last one joins; one 30 after it does not.
  return overlap / least >= 0.5f && box.x - (last.x + last.w) < 3 * std::fmax(last.h, box.h) &&
         box.x + box.w > last.x - box.h;
}

std::string hex_of(const RgbColor& color) {
  const float components[3] = {color.r, color.g, color.b};
  return color_array_to_hex(components).value_or("#000000");
}

// The annotation model before the kind's checks; image_size is the pixel
// size of an image stamp's picture.
AnnotationInfo model_of(const Spec& spec, uint32_t page, std::vector<Rect> quads,
                        std::optional<ImageSize> image_size) {
  // Dereferenced without a test: add_annotation has already refused a spec without a kind.
  const AnnotationKind kind = *spec.kind;
  const KindDefaults defaults = defaults_of(kind);
  AnnotationInfo info;
  info.page = page;
  info.kind = kind;
  info.subtype = std::string(annotation_subtype(kind));
  const bool uses_rect = kind == AnnotationKind::note || kind == AnnotationKind::square ||
                         kind == AnnotationKind::circle || kind == AnnotationKind::freetext ||
                         kind == AnnotationKind::stamp;
  // The other kinds ignore a rectangle in the spec; theirs stays at its default until check_kind
  // calls annotation_rect.
  if (uses_rect && spec.rect) info.rect = *spec.rect;
  // A colour that does not parse counts as missing and gives the default, while such a fill leaves
  // the shape unfilled.
  info.color = spec.color && parse_hex_color(*spec.color) ? *spec.color : defaults.color;
  if (spec.fill && parse_hex_color(*spec.fill)) info.fill = *spec.fill;
  info.opacity = limited_opacity(spec.opacity.value_or(defaults.opacity));
  info.width = limited_width(spec.width.value_or(defaults.width));
  const float size = spec.font_size.value_or(14);
  // A size out of range is replaced, not clamped: 200 gives 14, and so does NaN, which fails both
  // comparisons.
  info.font_size = size >= 4 && size <= 144 ? size : 14;
  info.quads = std::move(quads);
  if (spec.ink) info.ink = *spec.ink;
  info.line = spec.line;
  info.contents = spec.contents.value_or("");
  info.author = annotation_author();
  info.stamp = spec.stamp;
  info.image = image_size.has_value();
  info.editable = true;
  return info;
}

// The kind's own rules; the rectangle is final afterwards.
Status check_kind(AnnotationInfo& info, const Spec& spec, std::optional<ImageSize> image_size) {
  switch (info.kind) {
    case AnnotationKind::highlight:
    case AnnotationKind::underline:
    case AnnotationKind::strikeout:
    case AnnotationKind::squiggly:
      // Reached without ranges or quads, and also when the ranges held only white space or
      // characters without a box.
      if (info.quads.empty()) return fail(command_error("NO_TEXT_SELECTED"));
      break;
    case AnnotationKind::line:
    case AnnotationKind::arrow:
      if (!info.line) return fail(command_error("INVALID_ANNOTATION"));
      break;
    case AnnotationKind::other: return fail(command_error("INVALID_ANNOTATION"));
    case AnnotationKind::note:
      if (!spec.rect) return fail(command_error("INVALID_ANNOTATION"));
      // A note may be given as a bare position; a missing, negative or NaN size becomes 24.
      if (!(info.rect.w > 0)) info.rect.w = 24;
      if (!(info.rect.h > 0)) info.rect.h = 24;
      break;
    case AnnotationKind::square:
    case AnnotationKind::circle:
    case AnnotationKind::freetext:
      if (!spec.rect) return fail(command_error("INVALID_ANNOTATION"));
      break;
    case AnnotationKind::ink:
      // Empty strokes go first, so ink made only of empty strokes is refused as well.
      keep_nonempty_strokes(info.ink);
      if (info.ink.empty()) return fail(command_error("INVALID_ANNOTATION"));
      break;
    case AnnotationKind::stamp:
      if (!spec.rect) return fail(command_error("INVALID_ANNOTATION"));
      if (image_size) {
        if (!(info.rect.w > 0)) info.rect.w = 160;
        if (!(info.rect.h > 0)) {
          // Keeps the picture's proportions: 400 by 200 pixels at width 160 gives height 80. The
          // width must be settled before this, and max keeps the divisor from being zero.
          info.rect.h = static_cast<float>(image_size->height) * info.rect.w /
                        static_cast<float>(std::max<uint32_t>(image_size->width, 1));
        }
      } else {
        info.stamp = default_stamp_name(spec.stamp);
        auto preset = stamp_preset(*info.stamp);
        if (!preset) return fail(command_error("INVALID_ANNOTATION"));
        // The preset's colour replaces the kind's default only when the spec names none. A colour
        // that was given but did not parse keeps the default from model_of.
        if (!spec.color) info.color = hex_of(preset->color);
      }
      break;
  }
  // Runs after the sizes above are filled in, and the validity check must follow it because it
  // judges the final rectangle.
  annotation_rect(info);
  if (!is_valid_rect(info.rect)) return fail(command_error("INVALID_ANNOTATION"));
  return {};
}

}  // namespace

// Finiteness is tested first because std::clamp would hand NaN back unchanged.
float limited_opacity(float value) { return std::isfinite(value) ? std::clamp(value, 0.05f, 1.0f) : 1.0f; }
float limited_width(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 48.0f) : 1.0f; }

// Zero width or height passes here; first_valid_rect asks for a positive size on top of this.
bool is_valid_rect(const Box4& r) {
  return is_page_coordinate(r.x) && is_page_coordinate(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
         r.w >= 0 && r.w < 100000 && r.h >= 0 && r.h < 100000;
}

void keep_nonempty_strokes(std::vector<std::vector<AnnotationPoint>>& strokes) {
  std::erase_if(strokes, [](const auto& stroke) { return stroke.empty(); });
}

std::vector<Rect> quads_from_ranges(const PageText& text, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  // The shorter of the two arrays is the limit, so one index is good for both.
  const uint64_t count = std::min<uint64_t>(text.boxes.size(), text.chars.size());
  // Shared by all ranges: with 0 to 5 and 3 to 8, characters 3 and 4 are used once.
  std::set<uint64_t> taken;
  std::vector<Rect> quads;
  for (const auto& [a, b] : ranges) {
    // The pair (8, 3) reads as 3 to 8. A range starting at or beyond count gives no pass through
    // the loop.
    const uint64_t end = std::min(std::max(a, b), count);
    for (uint64_t index = std::min(a, b); index < end; ++index) {
      if (!taken.insert(index).second) continue;
      const Rect& box = text.boxes[index];
      if (!(box.w > 0) || !(box.h > 0) || is_white_space(text.chars[index])) continue;
      // Only the latest rectangle is tried, so the order of the ranges matters. A skipped blank
      // does not break the run, because joins tolerates the gap it leaves.
      if (!quads.empty() && joins(quads.back(), box)) {
        quads.back() = union_rect(quads.back(), box);
      } else {
        quads.push_back(box);
      }
    }
  }
  return quads;
}

std::optional<std::string> annotation_author() {
  const char* chosen = std::getenv("USERNAME");
  if (!chosen || !is_valid_utf8(chosen)) chosen = std::getenv("USER");
  // The validity test must come before trim_white_space, which needs valid UTF-8. The trim only
  // decides whether the name is blank; the name itself is returned untrimmed.
  if (!chosen || !is_valid_utf8(chosen) || trim_white_space(chosen).empty()) return std::nullopt;
  return std::string(chosen);
}

Result<std::string> add_annotation(Engine& engine, DocumentId doc, uint32_t page, const Spec& spec) {
  auto document = get_document(engine, doc);
  if (!document) return fail(std::move(document.error()));
  if (page >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  if (!spec.kind) return fail(command_error("INVALID_ANNOTATION"));

  std::vector<Rect> quads;
  if (is_text_markup(*spec.kind)) {
    // Ranges win when the spec has both ranges and quads; kinds that are not text markup use
    // neither.
    if (spec.ranges) {
      auto text = page_text(engine, doc, page);
      if (!text) return fail(std::move(text.error()));
      quads = quads_from_ranges(**text, *spec.ranges);
    } else if (spec.quads) {
      // first_valid_rect moves the iterator on, which is what ends the loop below; invalid and
      // empty rectangles are passed over.
      auto it = spec.quads->begin();
      while (auto quad = first_valid_rect(it, spec.quads->end())) quads.push_back(*quad);
    }
  }

  std::optional<std::vector<uint8_t>> image;
  std::optional<ImageSize> image_size;
  // The picture is read and measured before the edit starts, so an unusable one fails with the
  // document untouched.
  if (*spec.kind == AnnotationKind::stamp && spec.image) {
    auto bytes = read_image_source(*spec.image);
    if (!bytes) return fail(std::move(bytes.error()));
    auto size = read_image_bytes(*bytes);
    if (!size) return fail(std::move(size.error()));
    image = std::move(*bytes);
    image_size = *size;
  }

  AnnotationInfo info = model_of(spec, page, std::move(quads), image_size);
  if (auto checked = check_kind(info, spec, image_size); !checked) return fail(std::move(checked.error()));
  const std::string label = "add_" + std::string(annotation_kind_name(info.kind));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));

  // Both variables are filled inside the edit and read after it has succeeded; a failure returns
  // before moved is dereferenced.
  QPDFObjGen added;
  std::shared_ptr<WrittenNumbers> moved;
  auto edited = apply_annotation_edit(engine, doc, label, [&](ObjectDocument& object_document) -> Status {
    moved = object_document.written_numbers();
    QPDF& qpdf = object_document.qpdf();
    const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
    // Tested again because the index is now used on qpdf's own page list.
    if (page >= pages.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
    QPDFObjectHandle page_object = pages[page];
    const AffineMatrix to_pdf = view_to_pdf_matrix(page_view_transform(page_object));
    AnnotationDictTarget target{page_object, std::nullopt, std::nullopt, false};
    // The picture must be an object of the document before the dictionary is built, since target
    // carries it there.
    if (image) {
      auto xobject = add_image_xobject(qpdf, *image);
      if (!xobject) return fail(std::move(xobject.error()));
      target.image = *xobject;
    }
    // Made indirect so that the annotation has an object number of its own, which added keeps.
    QPDFObjectHandle annotation = qpdf.makeIndirectObject(build_annotation_dict(object_document, info, to_pdf, target));
    std::vector<QPDFObjectHandle> annots = page_annots(page_object);
    // The vector is a local list, so the page changes only when set_page_annots writes it back.
    annots.push_back(annotation);
    if (auto set = set_page_annots(page_object, annots); !set) return set;
    added = annotation.getObjGen();
    return {};
  });
  if (!edited) return fail(std::move(edited.error()));
  // The save may have renumbered the new object (see object_writer.h).
  const QPDFObjGen written = written_id(*moved, added);
  return object_id_text({static_cast<uint32_t>(written.getObj()), static_cast<uint16_t>(written.getGen())});
}

Result<Json> add_annotation_job(Engine& engine, DocumentId doc, uint32_t page, const Spec& spec) {
  auto id = add_annotation(engine, doc, page, spec);
  if (!id) return fail(std::move(id.error()));
  // Read after the add, so the answer describes the document with the new annotation.
  auto state = document_state(engine, doc);
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["id"] = *id;
  return answer;
}
