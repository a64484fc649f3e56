/*
 * Turns the operations that draw one object into a replacement range and leaves the input list as
 * it is. A move first checks that the object can be lifted out of its surroundings, then brings
 * the page-space transform into the object's own space and writes it as a matrix inside a saved
 * graphics state. A delete keeps just the side effects later content relies on: a line move, a
 * text advance or a clip. Both get the text advance from the same check, so they refuse the same
 * texts.
 */
#include "pdf/content/operator_edits.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "pdf/content/content_geometry.h"
#include "pdf/content/page_census.h"

namespace {

ContentOperation raw(std::string text) { return ContentOperation{.op = {}, .operands = {}, .text = std::move(text)}; }

// Six decimals: the matrix maps into the object's own space, whose units
// may be far from points (an image's unit square).
std::string precise_number(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
  std::string text(buffer);
  while (text.back() == '0') text.pop_back();
  // The zeros stop at the point, which "%.6f" writes for every finite value: 100.000000 becomes
  // "100." and then "100", not "1".
  if (text.back() == '.') text.pop_back();
  // A tiny negative such as -0.0000001 prints as -0.000000 and is trimmed to "-0".
  return text == "-0" ? "0" : text;
}

std::string matrix_text(const AffineMatrix& m) {
  std::string text;
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    text += precise_number(v);
    text += ' ';
  }
  return text + "cm";
}

// For text: none when the advance does not matter, else the operation that
// moves on by it and the one that moves back.
struct KeptAdvance {
  std::optional<ContentOperation> forward;
  std::optional<ContentOperation> back;
};

// Decides whether the text can be taken from its place. Nothing has to be kept when no later text
// relies on where it ends; otherwise the advance must be measurable and writable in both
// directions, since a move needs the pair.
Result<KeptAdvance> check_text(const std::vector<OperationView>& operations, const DrawnObject& object,
                               QPDFObjectHandle fonts) {
  if (object.text_clips) return fail(unsafe_edit_error("the text clips what follows it"));
  if (!object.in_text_block || !object.advance_used) return KeptAdvance{};
  auto advance = shown_advance(shown_string(owned_operation(operations[object.last])), object.text_state, fonts);
  auto forward = advance ? advance_only(*advance, object.text_state) : std::nullopt;
  auto back = advance ? advance_only(-*advance, object.text_state) : std::nullopt;
  if (!forward || !back) return fail(unsafe_edit_error("the text after this one starts where it ends"));
  return KeptAdvance{std::move(forward), std::move(back)};
}

const std::set<std::string, std::less<>> kPathOperators = {"m", "l", "c", "v", "y", "h", "re", "W", "W*"};

// Stops before object.last, the operation that ends the path. A state operator in between would be
// enclosed by the move's "q" and "Q" and lose its effect on later content.
Status check_path(const std::vector<OperationView>& operations, const DrawnObject& object) {
  for (size_t i = object.first; i < object.last; ++i) {
    if (!kPathOperators.contains(operations[i].op)) {
      return fail(unsafe_edit_error("the path is built around other operators"));
    }
  }
  return {};
}

}  // namespace

// With a ctm that scales by 2, a page move of 10 becomes a local move of 5: x goes to 2x, then 2x
// + 10, then x + 5.
Result<ContentOperation> moving_matrix(const AffineMatrix& ctm, const AffineMatrix& page_transform) {
  auto from_page = invert_matrix(ctm);
  if (!from_page) return fail(unsafe_edit_error("the object is drawn through a flat matrix"));
  // In the object's own space: to the page, the move, and back.
  const AffineMatrix local = matrix_concat(matrix_concat(ctm, page_transform), *from_page);
  for (float v : {local.a, local.b, local.c, local.d, local.e, local.f}) {
    if (!std::isfinite(v) || std::fabs(v) > 1e9f) return fail(unsafe_edit_error("the move cannot be written"));
  }
  return raw(matrix_text(local));
}

std::vector<ContentOperation> line_move_of(const ContentOperation& show) {
  if (show.op == "'") return {raw("T*")};
  if (show.op == "\"" && show.operands.size() == 3) {
    return {raw(QPDFObjectHandle(show.operands[0]).unparse() + " Tw " + QPDFObjectHandle(show.operands[1]).unparse() + " Tc T*")};
  }
  return {};
}

ContentOperation shown_string(const ContentOperation& show) {
  if ((show.op == "'" || show.op == "\"") && !show.operands.empty()) {
    QPDFObjectHandle text = show.operands.back();
    return ContentOperation{.op = "Tj", .operands = {text}, .text = text.unparse() + " Tj"};
  }
  return show;
}

// A text shown by "'" whose advance is needed comes out as T*, the advance, q, cm, the advance
// back, Tj, Q.
Result<OperationsChange> move_drawn_object(const std::vector<OperationView>& operations, const DrawnObject& object,
                                           const AffineMatrix& page_transform, QPDFObjectHandle fonts) {
  KeptAdvance kept;
  if (object.kind == DrawnKind::text) {
    auto checked = check_text(operations, object, fonts);
    if (!checked) return fail(std::move(checked.error()));
    kept = std::move(*checked);
  }
  if (object.kind == DrawnKind::path) {
    if (auto checked = check_path(operations, object); !checked) return fail(std::move(checked.error()));
  }
  auto local = moving_matrix(object.ctm, page_transform);
  if (!local) return fail(std::move(local.error()));

  OperationsChange change{.first = object.first, .end = object.last + 1, .replacement = {}};
  std::vector<ContentOperation>& out = change.replacement;
  const ContentOperation drawing = owned_operation(operations[object.last]);
  auto own_operations = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out.push_back(owned_operation(operations[i]));
  };
  if (object.kind == DrawnKind::text) {
    // Written before "q" because "Q" would undo the word and character spacing that the double
    // quote leaves set for later text.
    for (ContentOperation& op : line_move_of(drawing)) out.push_back(std::move(op));
    // Moved on first and back inside "q" ... "Q": the text after it starts
    // from the same place whether or not "Q" restores the text position.
    if (kept.forward) out.push_back(*kept.forward);
  }
  out.push_back(raw("q"));
  out.push_back(std::move(*local));
  if (object.kind == DrawnKind::text) {
    if (kept.back) out.push_back(*kept.back);
    out.push_back(shown_string(drawing));
  } else {
    own_operations(object.first, object.last + 1);
  }
  out.push_back(raw("Q"));
  // A clip set inside "q" ends at "Q", so the construction is repeated outside and closed by "n",
  // which paints nothing.
  if (object.kind == DrawnKind::path && object.clips) {
    // The clip stays where it was for what follows.
    own_operations(object.first, object.last);
    out.push_back(raw("n"));
  }
  return change;
}

Result<OperationsChange> delete_drawn_object(const std::vector<OperationView>& operations, const DrawnObject& object,
                                             QPDFObjectHandle fonts) {
  KeptAdvance kept;
  if (object.kind == DrawnKind::text) {
    auto checked = check_text(operations, object, fonts);
    if (!checked) return fail(std::move(checked.error()));
    kept = std::move(*checked);
  }
  // Only the last operation is replaced. A path's construction before it stays and is ended by
  // "n"; an object that is neither path nor text leaves an empty replacement.
  OperationsChange change{.first = object.last, .end = object.last + 1, .replacement = {}};
  if (object.kind == DrawnKind::path) {
    change.replacement.push_back(raw("n"));  // ends the path unpainted; a clip it sets stays
  } else if (object.kind == DrawnKind::text) {
    change.replacement = line_move_of(owned_operation(operations[object.last]));
    if (kept.forward) change.replacement.push_back(*kept.forward);
  }
  return change;
}
