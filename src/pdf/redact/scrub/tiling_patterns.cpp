/*
 * Works out where a pattern's tiles fall on the page and compares them with the marks before
 * touching the cell. tiling_of reads the geometry, tiles_over lists the tiles over a box, and
 * scrub_pattern_selection chooses the outcome from those lists. The cell is rewritten only when at
 * most one tile lies in the page box and a single one meets the marks, because a change to the
 * cell shows in every tile. With more tiles, trial scrubs only find out whether to mark the
 * context uncertain.
 */
#include "pdf/redact/scrub/tiling_patterns.h"

#include <cmath>
#include <optional>

#include "pdf/redact/scrub/content_scrubber.h"
#include "pdf/redact/scrub/redacted_xobjects.h"
#include "pdf/rewrite/name_spelling.h"

namespace {

// Tiles beyond this many under the marks are not scrubbed one by one.
constexpr double kMaxTilesJudged = 256;

struct Tiling {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the cell's box in pattern space
  float x_step = 0, y_step = 0;
  AffineMatrix to_page;  // pattern space to page space
};

std::optional<float> finite_number(QPDFObjectHandle value) {
  if (!value.isInteger() && !value.isReal()) return std::nullopt;
  const auto number = static_cast<float>(value.getNumericValue());
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

// Answers none for other pattern types and for geometry that cannot be used, such as a zero step
// or a matrix without an inverse. The box corners come out ordered and the steps positive; a
// negative step spans the same grid, since tile indices run both ways.
std::optional<Tiling> tiling_of(QPDFObjectHandle dict, const AffineMatrix& base) {
  if (!dict.getKey("/PatternType").isInteger() || dict.getKey("/PatternType").getIntValue() != 1) return std::nullopt;
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  if (!bbox.isArray() || bbox.getArrayNItems() != 4) return std::nullopt;
  float b[4];
  for (int k = 0; k < 4; ++k) {
    auto number = finite_number(bbox.getArrayItem(k));
    if (!number) return std::nullopt;
    b[k] = *number;
  }
  auto x_step = finite_number(dict.getKey("/XStep"));
  auto y_step = finite_number(dict.getKey("/YStep"));
  if (!x_step || !y_step || *x_step == 0 || *y_step == 0) return std::nullopt;
  Tiling tiling{std::fmin(b[0], b[2]), std::fmin(b[1], b[3]), std::fmax(b[0], b[2]), std::fmax(b[1], b[3]),
                std::fabs(*x_step), std::fabs(*y_step), matrix_concat(form_matrix(dict), base)};
  const AffineMatrix& m = tiling.to_page;
  if (!(std::fabs(m.a * m.d - m.b * m.c) >= 1e-12f)) return std::nullopt;
  return tiling;
}

// The tile indices whose cells may meet the page-space box: a superset,
// from the box mapped back into pattern space.
struct TileRange {
  double i0 = 0, i1 = -1, j0 = 0, j1 = -1;
  double count() const { return i1 < i0 || j1 < j0 ? 0 : (i1 - i0 + 1) * (j1 - j0 + 1); }
};

// Maps the box back through the inverse matrix and rounds outwards. With a cell from 0 to 10, a
// step of 10 and a box from 12 to 18, the indices run from 0 to 2 though only tile 1 overlaps;
// tiles_over drops the others.
TileRange tiles_meeting(const Tiling& t, const PageBox& box) {
  const AffineMatrix& m = t.to_page;
  const double det = double{m.a} * m.d - double{m.b} * m.c;
  double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
  for (const auto& [x, y] : {std::pair{box.x0, box.y0}, std::pair{box.x1, box.y0}, std::pair{box.x0, box.y1},
                             std::pair{box.x1, box.y1}}) {
    const double u = (m.d * (x - m.e) - m.c * (y - m.f)) / det;
    const double v = (m.a * (y - m.f) - m.b * (x - m.e)) / det;
    u0 = std::fmin(u0, u), u1 = std::fmax(u1, u), v0 = std::fmin(v0, v), v1 = std::fmax(v1, v);
  }
  TileRange range{std::floor((u0 - t.x1) / t.x_step), std::ceil((u1 - t.x0) / t.x_step),
                  std::floor((v0 - t.y1) / t.y_step), std::ceil((v1 - t.y0) / t.y_step)};
  // Keeps the count from being finite, so that tiles_over refuses the range before its loops could
  // run without end.
  if (!std::isfinite(range.count())) range.i1 = INFINITY;
  return range;
}

AffineMatrix tile_matrix(const Tiling& t, double i, double j) {
  return matrix_concat(AffineMatrix{1, 0, 0, 1, static_cast<float>(i * t.x_step), static_cast<float>(j * t.y_step)},
                       t.to_page);
}

PageBox tile_box(const Tiling& t, const AffineMatrix& matrix) {
  PageBox box;
  for (const auto& [x, y] : {std::pair{t.x0, t.y0}, std::pair{t.x1, t.y0}, std::pair{t.x0, t.y1}, std::pair{t.x1, t.y1}}) {
    box.add(matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f);
  }
  return box;
}

// Edges that merely touch do not count, so a mark that ends where a tile begins leaves that tile
// alone.
bool boxes_overlap(const PageBox& a, const PageBox& b) {
  return a.x1 > b.x0 && b.x1 > a.x0 && a.y1 > b.y0 && b.y1 > a.y0;
}

// The tiles that overlap the box, or none when there are too many to list.
std::optional<std::vector<AffineMatrix>> tiles_over(const Tiling& t, const PageBox& box) {
  const TileRange range = tiles_meeting(t, box);
  // Written as a negation so that a count that is NaN is refused as well.
  if (!(range.count() <= kMaxTilesJudged)) return std::nullopt;
  std::vector<AffineMatrix> tiles;
  for (double i = range.i0; i <= range.i1; ++i) {
    for (double j = range.j0; j <= range.j1; ++j) {
      const AffineMatrix matrix = tile_matrix(t, i, j);
      if (boxes_overlap(tile_box(t, matrix), box)) tiles.push_back(matrix);
    }
  }
  return tiles;
}

}  // namespace

void scrub_pattern_selection(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                             QPDFObjectHandle resources, ScrubResult& result) {
  // The name comes last because colour components may stand before it; the operation must have at
  // least one operand.
  QPDFObjectHandle name = operation.operands.back();
  QPDFObjectHandle patterns = resources.isDictionary() ? resources.getKey("/Pattern") : QPDFObjectHandle::newNull();
  QPDFObjectHandle pattern =
      name.isName() && patterns.isDictionary() ? patterns.getKey(name.getName()) : QPDFObjectHandle::newNull();
  // Pattern space is the space the walk started in, whatever the ctm now.
  const std::optional<Tiling> tiling =
      pattern.isStream() && pattern.isIndirect() ? tiling_of(pattern.getDict(), state.base) : std::nullopt;
  if (!tiling) {
    result.operations.push_back(operation);
    return;
  }

  std::vector<AffineMatrix> marked_tiles;
  for (const MarkRect& mark : context.marks) {
    const PageBox mark_box{mark.x0, mark.y0, mark.x1, mark.y1};
    auto tiles = tiles_over(*tiling, mark_box);
    // The limit holds for the sum over all marks, which bounds the number of trial scrubs below.
    if (!tiles || marked_tiles.size() + tiles->size() > kMaxTilesJudged) {
      context.uncertain = true;
      result.operations.push_back(operation);
      return;
    }
    marked_tiles.insert(marked_tiles.end(), tiles->begin(), tiles->end());
  }
  if (marked_tiles.empty()) {
    result.operations.push_back(operation);
    return;
  }

  const auto page_tiles = tiles_over(*tiling, context.page_box);
  if (!page_tiles || page_tiles->size() > 1 || marked_tiles.size() > 1) {
    // Trial scrubs of each marked tile: anything under a mark makes the
    // pattern one that cannot be scrubbed in its cell.
    for (const AffineMatrix& tile : marked_tiles) {
      // Each trial works on its own copy of the context, so its counters and replaced originals
      // are thrown away; only the verdict is carried over.
      ScrubContext trial = context;
      if (scrub_stream_content(trial, pattern, resources, tile, state, false).status != StreamScrub::unchanged) {
        context.uncertain = true;
        break;
      }
    }
    result.operations.push_back(operation);
    return;
  }

  // The tile's matrix serves as the ctm, which puts the cell's content where that one tile shows
  // it on the page.
  StreamScrub scrubbed = scrub_stream_content(context, pattern, resources, marked_tiles.front(), state, false);
  if (scrubbed.status != StreamScrub::changed) {
    if (scrubbed.status == StreamScrub::unreadable) context.uncertain = true;
    result.operations.push_back(operation);
    return;
  }
  context.replaced_originals.insert(pattern.getObjGen());
  auto redacted = std::make_shared<RedactedXObject>();
  redacted->copy = std::move(scrubbed.copy);
  redacted->category = "/Pattern";
  const std::string fresh = redaction_resource_name(context);
  ContentOperation redirected{operation.op, operation.operands, ""};
  redirected.operands.back() = QPDFObjectHandle::newName(fresh);
  // The text is rebuilt from the operands, so colour components stay in front of the fresh name.
  for (QPDFObjectHandle operand : redirected.operands) redirected.text += written_object_text(operand) + " ";
  redirected.text += operation.op;
  result.operations.push_back(std::move(redirected));
  result.copies.emplace_back(fresh, std::move(redacted));
  // The old name is recorded, while the operation and the copy above share the fresh one.
  result.replaced_resources.emplace("/Pattern", name.getName());
  result.changed = true;
  result.content_removed = true;
}
