// Moving, resizing and deleting one page object of any type. Only the
// operations that draw the object change; the page's other content stays
// byte for byte. The new page is reopened and compared with the old one
// object by object before it takes the old one's place, so an edit that
// would change anything else is refused and changes nothing.

#include <algorithm>
#include <cmath>

#include "lib/rect.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/object_moves.h"
#include "pdf/content/operator_edits.h"
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/page_rewrite.h"
#include "pdf/content/retyped_lines.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/text/text_find.h"

namespace {

using OperationsEdit = std::move_only_function<Result<OperationsChange>(const PageDrawing&, const DrawnObject&)>;

// The objects an edit moves or takes out, [first, end): the one addressed,
// or the texts of the retyped line it belongs to.
struct MovedObjects {
  size_t first = 0;
  size_t end = 0;
};

// The snapshot with the page's operations changed by edit; before is what
// PDFium lists on the page now.
Result<SharedBytes> rewrite_page_operations(const OpenDocument& document, const SharedBytes& snapshot,
                                            uint32_t page, uint32_t index, const PageCensus& before,
                                            OperationsEdit& edit) {
  return rewrite_page_drawing(document, snapshot, page, before,
                              [&](ObjectDocument&, const PageDrawing& drawing) -> Result<OperationsChange> {
    return edit(drawing, drawing.objects[index]);
  });
}

// The page's objects as PDFium lists them, with the one at index present.
Result<PageCensus> census_with_object(const OpenDocument& document, uint32_t page, uint32_t index) {
  auto census = page_census(document.pdf.api(), document.pdf.get(), page, CensusTexts::none());
  if (!census) return fail(std::move(census.error()));
  if (index >= census->size()) return fail(command_error("OBJECT_NOT_FOUND"));
  return census;
}

// The page-space box around the four corners of bounds mapped by m.
std::array<float, 4> mapped_box(const std::array<float, 4>& bounds, const AffineMatrix& m) {
  const std::array<PointF, 4> corners = {
      apply_matrix(m, {bounds[0], bounds[1]}), apply_matrix(m, {bounds[2], bounds[1]}),
      apply_matrix(m, {bounds[0], bounds[3]}), apply_matrix(m, {bounds[2], bounds[3]})};
  std::array<float, 4> box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const PointF& p : corners) {
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
  }
  return box;
}

// Farther than this, in points, a move puts a corner of the object's box
// somewhere else; nearer, it leaves the object where it is.
constexpr float kNoMove = 0.01f;

bool leaves_in_place(const std::array<float, 4>& bounds, const AffineMatrix& transform) {
  const std::array<float, 4> moved = mapped_box(bounds, transform);
  for (size_t k = 0; k < 4; ++k) {
    if (!(std::fabs(moved[k] - bounds[k]) <= kNoMove)) return false;
  }
  return true;
}

// The moved object came out where the move put it (within a point and two
// percent of its size: strokes scale with the object).
bool moved_as_asked(const CensusEntry& before, const CensusEntry& after, const AffineMatrix& transform) {
  if (before.type != after.type || before.text != after.text) return false;
  if (!before.bounds || !after.bounds) return before.bounds.has_value() == after.bounds.has_value();
  const std::array<float, 4> expected = mapped_box(*before.bounds, transform);
  const float width = expected[2] - expected[0], height = expected[3] - expected[1];
  for (size_t k = 0; k < 4; ++k) {
    const float tolerance = 1.0f + 0.02f * (k % 2 == 0 ? width : height);
    if (!(std::fabs(expected[k] - (*after.bounds)[k]) <= tolerance)) return false;
  }
  return true;
}

}  // namespace

Result<Json> move_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const InRect& rect) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));
  if (!is_page_rect(rect) || !(rect.w > 0.5f) || !(rect.h > 0.5f)) return fail(command_error("INVALID_RECT"));

  PageCensus before;
  AffineMatrix transform;
  MovedObjects moved{index, index + 1};
  return apply_bytes_edit(
      engine, id, "move_object",
      [&](const OpenDocument& doc, const SharedBytes& snapshot) -> Result<SharedBytes> {
        const PdfiumApi& api = doc.pdf.api();
        auto loaded = load_content_page(api, doc.pdf.get(), page);
        if (!loaded) return fail(std::move(loaded.error()));
        const PageMatrix view = page_view_matrix(api, loaded->get());
        if (auto to_page = invert_matrix(as_affine(view)); !to_page) return fail(std::move(to_page.error()));
        auto object = page_object_at(api, loaded->get(), index);
        if (!object) return fail(std::move(object.error()));
        auto bounds = page_object_view_bounds(api, *object, view);
        if (!bounds) return fail(std::move(bounds.error()));
        const bool is_text = api.FPDFPageObj_GetType(*object) == kFpdfPageObjText;
        auto transform_for = [&](const Rect& from) { return move_transform(as_affine(view), from, rect, is_text); };
        auto first_transform = transform_for(*bounds);
        if (!first_transform) return fail(std::move(first_transform.error()));
        transform = *first_transform;
        before = loaded_page_census(api, loaded->get(), CensusTexts::none());
        // Into the place where it is: nothing to change.
        auto stays = [&](size_t first, size_t end) {
          std::optional<std::array<float, 4>> around;
          for (size_t k = first; k < end && k < before.size(); ++k) {
            if (!before[k].bounds) return false;
            const std::array<float, 4>& box = *before[k].bounds;
            if (!around) around = box;
            (*around)[0] = std::min((*around)[0], box[0]);
            (*around)[1] = std::min((*around)[1], box[1]);
            (*around)[2] = std::max((*around)[2], box[2]);
            (*around)[3] = std::max((*around)[3], box[3]);
          }
          return around && leaves_in_place(*around, transform);
        };
        OperationsEdit edit = [&](const PageDrawing& drawing, const DrawnObject& drawn) -> Result<OperationsChange> {
          const std::optional<RetypedLine> line = retyped_line_of(drawing, index);
          if (!line) {
            if (stays(index, index + 1)) return OperationsChange{};
            return move_drawn_object(drawing.operations, drawn, transform, drawing.fonts);
          }
          // A retyped line moves as one: from the bounds of all its texts.
          moved = {line->first, line->end};
          Rect all = *bounds;
          for (size_t k = line->first; k < line->end; ++k) {
            auto part = page_object_at(api, loaded->get(), static_cast<uint32_t>(k));
            auto more = part ? page_object_view_bounds(api, *part, view) : fail(std::move(part.error()));
            if (!more) return fail(std::move(more.error()));
            all = union_rect(all, *more);
          }
          auto line_transform = transform_for(all);
          if (!line_transform) return fail(std::move(line_transform.error()));
          transform = *line_transform;
          if (stays(line->first, line->end)) return OperationsChange{};
          auto change = moved_line(drawing, *line, transform);
          if (!change) return fail(unsafe_edit_error("the move cannot be written"));
          return std::move(*change);
        };
        return rewrite_page_operations(doc, snapshot, page, index, before, edit);
      },
      [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
        auto after = page_census(changed.api(), changed.get(), page, CensusTexts::none());
        if (!after) return fail(std::move(after.error()));
        return compared_with_page_before(before, unchanged, page, [&](const PageCensus& was) -> Status {
          if (moved.end > was.size() || after->size() != was.size()) {
            return fail(unsafe_edit_error("the object would not move as asked"));
          }
          for (size_t k = moved.first; k < moved.end; ++k) {
            if (!moved_as_asked(was[k], (*after)[k], transform)) {
              return fail(unsafe_edit_error("the object would not move as asked"));
            }
          }
          return check_untouched_objects(was, *after, moved.first, moved.end - moved.first);
        });
      });
}

Result<Json> delete_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  PageCensus before;
  MovedObjects removed{index, index + 1};
  OperationsEdit edit = [&](const PageDrawing& drawing, const DrawnObject& object) -> Result<OperationsChange> {
    // A retyped line goes as one.
    if (auto line = retyped_line_of(drawing, index)) {
      removed = {line->first, line->end};
      return deleted_line(*line);
    }
    return delete_drawn_object(drawing.operations, object, drawing.fonts);
  };
  return apply_bytes_edit(
      engine, id, "delete_object",
      [&](const OpenDocument& doc, const SharedBytes& snapshot) -> Result<SharedBytes> {
        auto census = census_with_object(doc, page, index);
        if (!census) return fail(std::move(census.error()));
        before = std::move(*census);
        return rewrite_page_operations(doc, snapshot, page, index, before, edit);
      },
      [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
        auto after = page_census(changed.api(), changed.get(), page, CensusTexts::none());
        if (!after) return fail(std::move(after.error()));
        return compared_with_page_before(before, unchanged, page, [&](const PageCensus& was) -> Status {
          const size_t count = removed.end - removed.first;
          if (after->size() + count != was.size()) return fail(unsafe_edit_error("other objects would go too"));
          return check_untouched_objects(was, *after, removed.first, count);
        });
      });
}
