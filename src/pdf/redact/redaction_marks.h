#pragma once
// Redaction marks as the interface and the search exchange them, the options
// of applying a redaction, the grouping of marks by page and the mapping of
// a page's areas from view space into its PDF user space.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/redact/mark_rect.h"
#include "pdf/rewrite/page_geometry.h"

struct Mark {
  // 0-based page index.
  uint32_t page = 0;
  // The marked areas in view space; may be empty.
  std::vector<Area> rects;
  // Carried through unread: the marked text and where the mark came from.
  std::optional<std::string> text;
  std::optional<std::string> source;
  bool operator==(const Mark&) const = default;
};

struct ApplyOptions {
  // Colour of the cover boxes and of painted image pixels ("#rrggbb").
  std::string fill = "#000000";
  std::optional<std::string> overlay_text;
  // Pages to rasterise instead of scrubbing.
  std::vector<uint32_t> rasterize;
  // Also remove vector paths that only touch a mark.
  bool touched_paths = false;
  std::optional<uint32_t> raster_dpi;
  bool operator==(const ApplyOptions&) const = default;
};

// The resolution of rasterised pages: 200 when none was asked for, else the
// request held to 72..600.
uint32_t raster_resolution(const ApplyOptions& options);

// The usable areas of every mark by page, pages ascending; no list empty.
using MarksByPage = std::map<uint32_t, std::vector<Area>>;

// {"page", "rects", "text", "source"}; absent text or source as null.
Json write_mark_json(const Mark& mark);

// Areas whose width and height are both positive and finite, grouped by page
// in the order of the marks. "PAGE_OUT_OF_RANGE" for the first mark at or
// beyond page_count (decided before anything else), "NO_MARKS" when no page
// keeps an area.
Result<MarksByPage> group_marks_by_page(const std::vector<Mark>& marks, uint32_t page_count);

// The areas of one page in its user space, in order; areas without a
// positive width and height are skipped.
std::vector<MarkRect> marks_to_pdf_rects(const std::vector<Area>& areas, const PageGeometry& geometry);

// A mark: an object with "page" and "rects" (text and source optional), or
// an array [page, rects, text?, source?].
template <> std::expected<Mark, std::string> json_to<Mark>(const Json& value);
// The "marks" argument: an array of marks, possibly empty.
template <> std::expected<std::vector<Mark>, std::string> json_to<std::vector<Mark>>(const Json& value);
// Every key optional; or the array [fill, overlayText, rasterize,
// touchedPaths, rasterDpi] with missing trailing elements defaulted.
template <> std::expected<ApplyOptions, std::string> json_to<ApplyOptions>(const Json& value);
