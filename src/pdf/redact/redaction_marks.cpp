/*
 * Reads marks and apply options from JSON and prepares the marks for the page work. Both readers
 * accept an object or a positional array: they first collect pointers to the fields, then convert
 * them in code shared by the two forms, where a null pointer means an absent field.
 * group_marks_by_page then drops unusable areas and sorts the rest by page, and marks_to_pdf_rects
 * maps one page's areas into the coordinates in which content is compared with marks.
 */
#include "pdf/redact/redaction_marks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/content/content_geometry.h"

namespace {

// Text fields: absent or null give none, anything but a string is an error.
std::expected<std::optional<std::string>, std::string> optional_text(const Json* value) {
  // A null pointer is a field that was not given, a JSON null one that was given as empty; both
  // succeed with no text. The outer expected carries the error, the inner optional the absence.
  if (!value || value->is_null()) return std::optional<std::string>{};
  auto text = json_to<std::string>(*value);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>{std::move(*text)};
}

// Expects a JSON object. The pointer leads into it, so it is valid only while the object lives
// unchanged.
const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Positive and finite width and height. Sizes beyond the range of a float
// were read as its largest value and count as not finite.
bool usable_area(const Area& area) {
  // The comparison is strict, so a size read as the largest float is refused along with infinity.
  // NaN fails as well, because every comparison with it is false.
  constexpr float kBeyondRange = std::numeric_limits<float>::max();
  return area.w > 0 && area.h > 0 && area.w < kBeyondRange && area.h < kBeyondRange;
}

}  // namespace

template <>
std::expected<Mark, std::string> json_to<Mark>(const Json& value) {
  const Json* page = nullptr;
  const Json* rects = nullptr;
  const Json* text = nullptr;
  const Json* source = nullptr;
  if (value.is_array()) {
    // Page and rects are required, the other two optional: with three elements source stays a null
    // pointer and ends up as no source.
    if (value.size() < 2 || value.size() > 4) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct Mark with 4 elements");
    }
    page = &value[0];
    rects = &value[1];
    if (value.size() > 2) text = &value[2];
    if (value.size() > 3) source = &value[3];
  } else if (value.is_object()) {
    page = member(value, "page");
    rects = member(value, "rects");
    text = member(value, "text");
    source = member(value, "source");
    // Both required fields are looked for before either is converted, so a missing "rects" is
    // reported even when "page" has the wrong type.
    if (!page) return std::unexpected("missing field `page`");
    if (!rects) return std::unexpected("missing field `rects`");
  } else {
    return std::unexpected(invalid_type(value, "struct Mark"));
  }
  Mark mark;
  auto page_index = json_to<uint32_t>(*page);
  if (!page_index) return std::unexpected(page_index.error());
  mark.page = *page_index;
  // Marks lie where the text they mark is drawn, which may be far beyond
  // the page: every mark the search returns is taken, and the redaction
  // holds them within limits of its own where it writes them
  // (cover_content.h).
  auto areas = read_unbounded_area_list(*rects);
  if (!areas) return std::unexpected(areas.error());
  mark.rects = std::move(*areas);
  auto mark_text = optional_text(text);
  if (!mark_text) return std::unexpected(mark_text.error());
  mark.text = std::move(*mark_text);
  auto mark_source = optional_text(source);
  if (!mark_source) return std::unexpected(mark_source.error());
  mark.source = std::move(*mark_source);
  return mark;
}

template <>
std::expected<std::vector<Mark>, std::string> json_to<std::vector<Mark>>(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<Mark> marks;
  marks.reserve(value.size());
  // One bad mark fails the whole list, so a redaction never goes ahead with some of its marks left
  // out.
  for (const Json& element : value) {
    auto mark = json_to<Mark>(element);
    if (!mark) return std::unexpected(mark.error());
    marks.push_back(std::move(*mark));
  }
  return marks;
}

template <>
std::expected<ApplyOptions, std::string> json_to<ApplyOptions>(const Json& value) {
  const Json* fields[5] = {};
  // The order of the keys is also the order of the array form, and the numbers used with fields
  // below rely on it. ["#ff0000", null, [2]] fills slots 0 to 2 and leaves 3 and 4 null, which
  // keeps their defaults.
  static constexpr const char* kKeys[5] = {"fill", "overlayText", "rasterize", "touchedPaths", "rasterDpi"};
  if (value.is_array()) {
    if (value.size() > 5) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct ApplyOptions with 5 elements");
    }
    for (size_t i = 0; i < value.size(); ++i) fields[i] = &value[i];
  } else if (value.is_object()) {
    for (size_t i = 0; i < 5; ++i) fields[i] = member(value, kKeys[i]);
  } else {
    return std::unexpected(invalid_type(value, "struct ApplyOptions"));
  }
  ApplyOptions options;
  // Only an absent field keeps the default here; a JSON null goes to the converter like any other
  // value. The overlay text and the resolution are the fields that take null as not given.
  if (fields[0]) {
    auto fill = json_to<std::string>(*fields[0]);
    if (!fill) return std::unexpected(fill.error());
    options.fill = std::move(*fill);
  }
  auto overlay = optional_text(fields[1]);
  if (!overlay) return std::unexpected(overlay.error());
  options.overlay_text = std::move(*overlay);
  if (fields[2]) {
    auto pages = json_to<std::vector<uint32_t>>(*fields[2]);
    if (!pages) return std::unexpected(pages.error());
    options.rasterize = std::move(*pages);
  }
  if (fields[3]) {
    auto touched = json_to<bool>(*fields[3]);
    if (!touched) return std::unexpected(touched.error());
    options.touched_paths = *touched;
  }
  if (fields[4] && !fields[4]->is_null()) {
    auto dpi = json_to<uint32_t>(*fields[4]);
    if (!dpi) return std::unexpected(dpi.error());
    options.raster_dpi = *dpi;
  }
  return options;
}

uint32_t raster_resolution(const ApplyOptions& options) {
  // No request gives 200, while a request of 0 becomes 72 and one of 1000 becomes 600.
  if (!options.raster_dpi) return 200;
  return std::clamp<uint32_t>(*options.raster_dpi, 72, 600);
}

Json write_mark_json(const Mark& mark) {
  Json out = Json::object();
  out["page"] = mark.page;
  out["rects"] = write_rect_list_json(mark.rects);
  out["text"] = mark.text ? Json(*mark.text) : Json(nullptr);
  out["source"] = mark.source ? Json(*mark.source) : Json(nullptr);
  return out;
}

Result<MarksByPage> group_marks_by_page(const std::vector<Mark>& marks, uint32_t page_count) {
  MarksByPage by_page;
  for (const Mark& mark : marks) {
    // Checked even for a mark without areas. The map is local, so nothing grouped so far gets out
    // on failure.
    if (mark.page >= page_count) return fail(command_error("PAGE_OUT_OF_RANGE"));
    std::vector<Area>& areas = by_page[mark.page];
    for (const Area& area : mark.rects) {
      if (usable_area(area)) areas.push_back(area);
    }
  }
  // The lookup above creates an entry for every marked page, also when none of its areas is
  // usable. Those entries must go, both to keep the promise that no list is empty and to let the
  // test below notice that nothing is left.
  std::erase_if(by_page, [](const auto& entry) { return entry.second.empty(); });
  if (by_page.empty()) return fail(command_error("NO_MARKS"));
  return by_page;
}

std::vector<MarkRect> marks_to_pdf_rects(const std::vector<Area>& areas, const PageGeometry& geometry) {
  std::vector<MarkRect> rects;
  rects.reserve(areas.size());
  for (const Area& area : areas) {
    // Written as negated comparisons so that NaN sizes are skipped too.
    if (!(area.w > 0) || !(area.h > 0)) continue;
    // Two opposite corners are enough while the mapping keeps edges parallel to the axes. Either
    // corner may come out lower or further left, so the minima and maxima restore the order: where
    // y is flipped on a page 100 high, an area at (10, 20) sized 30 by 5 maps to (10, 80) and (40,
    // 75) and gives {10, 75, 40, 80}.
    const PointF a = view_to_page_point(geometry, PointF{area.x, area.y});
    const PointF b = view_to_page_point(geometry, PointF{area.x + area.w, area.y + area.h});
    rects.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  }
  return rects;
}
