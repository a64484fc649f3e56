/*
 * Walks the operations of a content stream in order and builds a new list in which what lies under
 * the marks is dropped or replaced. scrub_content follows the graphics and text state, because the
 * matrix and font in force at a drawing operator decide where it lands. Path operators are held
 * back until the painting operator settles their fate, and text, soft masks, patterns and XObjects
 * go to helpers that write to the result themselves. The caller's ScrubState carries the position
 * through the content, while ScrubContext holds the marks, the counters and the font caches.
 */
#include "pdf/redact/scrub/content_scrubber.h"

#include <cmath>
#include <set>
#include <string>

#include "pdf/redact/scrub/redacted_xobjects.h"
#include "pdf/redact/scrub/soft_mask_groups.h"
#include "pdf/redact/scrub/text_showing.h"
#include "pdf/redact/scrub/tiling_patterns.h"

namespace {

const std::set<std::string> kPathConstruction = {"m", "l", "c", "v", "y", "h", "re"};
// "n" belongs here although it paints nothing: it ends the path, and so releases the operators
// held back.
const std::set<std::string> kPathPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
const std::set<std::string> kTextShowing = {"Tj", "TJ", "'", "\""};

// Points are mapped with the matrix in force when the path is built, so a later "cm" does not move
// them. Control points of curves are taken like end points; a Bézier curve stays within their
// hull, so the box may be too large but not too small.
void collect_path_points(ScrubState& state, const ContentOperation& operation) {
  const std::vector<float> numbers = numeric_operands(operation.operands);
  const AffineMatrix& ctm = state.current().ctm;
  const auto add = [&](float x, float y) {
    state.path_points.emplace_back(ctm.a * x + ctm.c * y + ctm.e, ctm.b * x + ctm.d * y + ctm.f);
  };
  // The corners are added one by one because the operands are a corner and a size; under a rotated
  // matrix two corners would not bound the rectangle.
  if (operation.op == "re" && numbers.size() == 4) {
    const float x = numbers[0], y = numbers[1], w = numbers[2], h = numbers[3];
    add(x, y);
    add(x + w, y);
    add(x, y + h);
    add(x + w, y + h);
    return;
  }
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) add(numbers[i], numbers[i + 1]);
}

void end_path(ScrubContext& context, ScrubState& state, const ContentOperation& painting, ScrubResult& result) {
  std::vector<ContentOperation> path = std::move(state.pending_path);
  std::vector<std::pair<float, float>> points = std::move(state.path_points);
  const bool clip = state.clip_pending;
  // A moved-from vector has no guaranteed content, so both are cleared to let the next path start
  // empty.
  state.pending_path.clear();
  state.path_points.clear();
  state.clip_pending = false;

  bool remove = false;
  // A path ended by "n" draws nothing and one without points has no box, so both are kept.
  if (painting.op != "n" && !points.empty()) {
    PageBox box;
    for (const auto& [x, y] : points) box.add(x, y);
    // By default a path goes only when its whole box lies in one mark, within half a unit: x from
    // 10 to 20 fits a mark from 10.3 to 19.8. A long line that merely crosses the mark stays
    // unless touched_paths is set.
    remove = inside_any_mark(box, context.marks) ||
             (context.options.touched_paths && overlaps_any_mark(box, context.marks));
  }
  if (!remove) {
    for (ContentOperation& op : path) result.operations.push_back(std::move(op));
    result.operations.push_back(painting);
    return;
  }
  ++context.counters.paths;
  result.changed = true;
  result.content_removed = true;
  note_removed_content(context, state);
  // The path also sets the clip for what follows, so it is kept and ended with "n" instead of
  // being painted. Without it, later content would show outside the intended clip.
  if (clip) {
    for (ContentOperation& op : path) result.operations.push_back(std::move(op));
    result.operations.push_back(ContentOperation{"n", {}, "n"});
  }
}

void set_text_state(ScrubGraphicsState& gs, const std::string& op, float value) {
  if (op == "Tc") gs.char_spacing = value;
  if (op == "Tw") gs.word_spacing = value;
  // The operand is a percentage: 50 becomes a factor of 0.5.
  if (op == "Tz") gs.horizontal_scale = value / 100.0f;
  if (op == "TL") gs.leading = value;
  if (op == "Ts") gs.rise = value;
}

void select_font(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                 QPDFObjectHandle resources) {
  QPDFObjectHandle operand = operation.operands[0];
  const std::string name = operand.isName() ? operand.getName() : "";
  ScrubGraphicsState& gs = state.current();
  gs.font_size = operand_number(operation.operands[1]);
  // Cleared before the lookup, so a name that leads to no font leaves no font rather than the
  // metrics of the one before.
  gs.font.reset();
  gs.glyph_boxes.reset();
  QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
  if (!fonts.isDictionary() || name.empty() || !fonts.hasKey(name)) return;
  QPDFObjectHandle font = fonts.getKey(name);
  // The caches are keyed by object number, which a direct font does not have, so its metrics are
  // worked out at each selection. Both cache entries are filled together, hence the one test.
  if (font.isIndirect()) {
    auto& cached = context.fonts[font.getObjGen()];
    auto& boxes = context.glyph_boxes[font.getObjGen()];
    if (!cached) {
      cached = std::make_shared<const FontMetrics>(font_metrics(font));
      boxes = std::make_shared<GlyphBoxes>(font, cached);
    }
    gs.font = cached;
    gs.glyph_boxes = boxes;
  } else {
    gs.font = std::make_shared<const FontMetrics>(font_metrics(font));
    gs.glyph_boxes = std::make_shared<GlyphBoxes>(font, gs.font);
  }
}

void draw_xobject(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                  QPDFObjectHandle resources, ScrubResult& result) {
  QPDFObjectHandle operand = operation.operands[0];
  const std::string name = operand.isName() ? operand.getName() : "";
  XObjectOutcome outcome = scrub_xobject(context, resources, name, state.current().ctm, state);
  if (outcome.action == XObjectOutcome::keep) {
    result.operations.push_back(operation);
    return;
  }
  // The name is noted for a removed object as well as for a replaced one, since in both cases this
  // use of it is gone from the result.
  result.replaced_names.insert(name);
  result.changed = true;
  result.content_removed = true;
  if (outcome.action == XObjectOutcome::remove) return;
  // The copy gets a name of its own, because the same object may be drawn again elsewhere, under
  // another matrix, where the marks do not reach it.
  const std::string fresh = redaction_resource_name(context);
  QPDFObjectHandle fresh_name = QPDFObjectHandle::newName(fresh);
  result.operations.push_back(ContentOperation{"Do", {fresh_name}, fresh_name.unparse() + " Do"});
  result.copies.emplace_back(fresh, std::move(outcome.copy));
}

// The MCID of a "BDC" property list, inline or named in "/Properties".
std::optional<int> marked_content_id(const ContentOperation& operation, QPDFObjectHandle resources) {
  // Having no id is not an error: the caller still pushes the empty value, which keeps its stack
  // in step with "EMC".
  if (operation.operands.size() != 2) return std::nullopt;
  QPDFObjectHandle properties = operation.operands[1];
  if (properties.isName() && resources.isDictionary()) {
    QPDFObjectHandle named = resources.getKey("/Properties");
    properties = named.isDictionary() ? named.getKey(properties.getName()) : QPDFObjectHandle::newNull();
  }
  if (!properties.isDictionary()) return std::nullopt;
  QPDFObjectHandle mcid = properties.getKey("/MCID");
  if (!mcid.isInteger()) return std::nullopt;
  return mcid.getIntValueAsInt();
}

}  // namespace

RedactStats& RedactStats::operator+=(const RedactStats& other) {
  glyphs += other.glyphs;
  text_ops += other.text_ops;
  images_painted += other.images_painted;
  images_removed += other.images_removed;
  paths += other.paths;
  return *this;
}

void PageBox::add(float x, float y) {
  // fmin and fmax prefer a number to NaN, so a NaN coordinate does not spoil the box.
  x0 = std::fmin(x0, x);
  y0 = std::fmin(y0, y);
  x1 = std::fmax(x1, x);
  y1 = std::fmax(y1, y);
}

ScrubState new_scrub_state(const AffineMatrix& ctm, uint32_t depth) {
  ScrubState state;
  ScrubGraphicsState initial;
  initial.ctm = ctm;
  // The stack starts with one entry and current() relies on it never being empty. base keeps the
  // starting matrix, which "cm" does not change.
  state.stack.push_back(std::move(initial));
  state.depth = depth;
  state.base = ctm;
  return state;
}

float operand_number(QPDFObjectHandle operand) {
  if (operand.isInteger() || operand.isReal()) return static_cast<float>(operand.getNumericValue());
  // Anything that is not a number counts as 0, so numeric_operands keeps the positions of the
  // other operands.
  return 0.0f;
}

std::vector<float> numeric_operands(const std::vector<QPDFObjectHandle>& operands) {
  std::vector<float> numbers;
  numbers.reserve(operands.size());
  for (const QPDFObjectHandle& operand : operands) numbers.push_back(operand_number(operand));
  return numbers;
}

AffineMatrix operand_matrix(const std::vector<QPDFObjectHandle>& operands) {
  const std::vector<float> n = numeric_operands(operands);
  if (n.size() != 6) return {};
  return {n[0], n[1], n[2], n[3], n[4], n[5]};
}

bool inside_any_mark(const PageBox& box, std::span<const MarkRect> marks) {
  for (const MarkRect& m : marks) {
    // The box must fit within a single mark; one covered only by two marks together does not
    // count.
    if (box.x0 >= m.x0 - 0.5f && box.y0 >= m.y0 - 0.5f && box.x1 <= m.x1 + 0.5f && box.y1 <= m.y1 + 0.5f) {
      return true;
    }
  }
  return false;
}

bool overlaps_any_mark(const PageBox& box, std::span<const MarkRect> marks) {
  for (const MarkRect& m : marks) {
    // The comparisons are strict, so shared edges are no overlap: a mark from 0 to 10 and a box
    // from 10 to 20 give false.
    if (m.x1 > box.x0 && box.x1 > m.x0 && m.y1 > box.y0 && box.y1 > m.y0) return true;
  }
  return false;
}

// Images fill the unit square, so its mapped corners bound them, also when rotated or skewed.
// {100, 0, 0, 50, 20, 30} gives x from 20 to 120 and y from 30 to 80.
PageBox unit_square_bbox(const AffineMatrix& m) {
  PageBox box;
  box.add(m.e, m.f);
  box.add(m.a + m.e, m.b + m.f);
  box.add(m.c + m.e, m.d + m.f);
  box.add(m.a + m.c + m.e, m.b + m.d + m.f);
  return box;
}

ScrubResult scrub_content(ScrubContext& context, const std::vector<ContentOperation>& operations,
                          QPDFObjectHandle resources, ScrubState& state) {
  ScrubResult result;
  result.operations.reserve(operations.size());
  for (const ContentOperation& operation : operations) {
    const std::string& op = operation.op;
    const size_t count = operation.operands.size();
    if (op == "q") {
      state.stack.push_back(state.current());
    } else if (op == "Q") {
      // The last entry stays even for a surplus "Q"; the operator itself is still copied to the
      // result.
      if (state.stack.size() > 1) state.stack.pop_back();
    } else if (op == "cm" && count == 6) {
      // The new matrix goes first: it applies to the coordinates before the matrix already in
      // force.
      state.current().ctm = matrix_concat(operand_matrix(operation.operands), state.current().ctm);
    } else if (kPathConstruction.contains(op)) {
      collect_path_points(state, operation);
      state.pending_path.push_back(operation);
      continue;
    } else if (op == "W" || op == "W*") {
      state.clip_pending = true;
      // Held back with the path, so that it keeps its place between the construction and the
      // painting operator.
      state.pending_path.push_back(operation);
      continue;
    } else if (kPathPainting.contains(op)) {
      end_path(context, state, operation, result);
      continue;
    } else if (op == "BT") {
      state.text_matrix = state.line_matrix = AffineMatrix{};
    } else if ((op == "Tc" || op == "Tw" || op == "Tz" || op == "TL" || op == "Ts") && count >= 1) {
      set_text_state(state.current(), op, operand_number(operation.operands[0]));
    } else if ((op == "Td" || op == "TD") && count == 2) {
      const float tx = operand_number(operation.operands[0]);
      const float ty = operand_number(operation.operands[1]);
      // "0 -12 TD" sets a leading of 12, so a following "T*" moves down by 12 again.
      if (op == "TD") state.current().leading = -ty;
      // The offset counts from the start of the line, not from the text matrix, which is kept
      // apart from it.
      state.line_matrix = matrix_concat(AffineMatrix{1, 0, 0, 1, tx, ty}, state.line_matrix);
      state.text_matrix = state.line_matrix;
    } else if (op == "Tm" && count == 6) {
      state.line_matrix = state.text_matrix = operand_matrix(operation.operands);
    } else if (op == "T*") {
      state.line_matrix = matrix_concat(AffineMatrix{1, 0, 0, 1, 0, -state.current().leading}, state.line_matrix);
      state.text_matrix = state.line_matrix;
    } else if (op == "Tf" && count == 2) {
      select_font(context, state, operation, resources);
    } else if (kTextShowing.contains(op)) {
      if (scrub_text_showing(context, state, operation, result.operations)) {
        result.changed = true;
        result.content_removed = true;
        note_removed_content(context, state);
      }
      continue;
    } else if (op == "BI") {
      // An inline image is not painted over: any overlap with a mark removes it whole.
      if (overlaps_any_mark(unit_square_bbox(state.current().ctm), context.marks)) {
        ++context.counters.images_removed;
        result.changed = true;
        result.content_removed = true;
        note_removed_content(context, state);
        continue;
      }
    } else if (op == "BMC") {
      // Pushes an empty entry so that the matching "EMC" does not pop the entry of an enclosing
      // sequence.
      state.marked_content.emplace_back();
    } else if (op == "BDC") {
      state.marked_content.push_back(marked_content_id(operation, resources));
    } else if (op == "EMC") {
      if (!state.marked_content.empty()) state.marked_content.pop_back();
    } else if (op == "gs" && count == 1) {
      scrub_soft_mask_selection(context, state, operation, resources, result);
      continue;
    } else if ((op == "scn" || op == "SCN") && count >= 1) {
      scrub_pattern_selection(context, state, operation, resources, result);
      continue;
    } else if (op == "Do" && count >= 1) {
      draw_xobject(context, state, operation, resources, result);
      continue;
    }
    // Operators that only change the state arrive here and are copied as they are. So are those
    // with an unexpected number of operands, which leave the tracked state alone.
    result.operations.push_back(operation);
  }
  return result;
}
