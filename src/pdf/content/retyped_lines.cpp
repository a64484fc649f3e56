/*
 * Finds marked groups in a drawing's operations and builds the operations that write, copy, move
 * or remove one. Both searches rely on line_at to check a group's shape and record its indices.
 * The later functions slice by those without checking again: the prefix is [open + 2, state_begin)
 * and the body [state_begin, close - 1). A RetypedLine therefore holds only for the drawing it was
 * read from and goes stale once those operations change.
 */
#include "pdf/content/retyped_lines.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/content/operator_edits.h"

namespace {

const std::set<std::string, std::less<>> kColourOperators = {"rg", "g", "k", "cs", "sc", "scn",
                                                             "RG", "G", "K", "CS", "SC", "SCN"};
// own_state wants as many distinct operators as this set holds, so one added here becomes
// compulsory in every group.
const std::set<std::string, std::less<>> kStateOperators = {"Tf", "Tc", "Tw", "Tz"};
const std::set<std::string, std::less<>> kShowOperators = {"Tj", "TJ"};

// Only text is filled, operator and operands together; op stays empty, so the result cannot be
// tested by its operator.
ContentOperation raw(std::string text) { return ContentOperation{.op = {}, .operands = {}, .text = std::move(text)}; }

// Whether the operation opens a group: this program's mark, no properties.
bool opens_line(const OperationView& operation) {
  if (operation.op != "BMC") return false;
  const std::string text = trim_white_space(operation.text);
  // With the operator cut off, the rest must equal the mark exactly, so a longer name that merely
  // starts with it does not match.
  return text.ends_with("BMC") && trim_white_space(std::string_view(text).substr(0, text.size() - 3)) == kRetypedLineMark;
}

std::optional<float> number_operand(const OperationView& operation, size_t index) {
  if (index >= operation.operands.size()) return std::nullopt;
  QPDFObjectHandle value = operation.operands[index];
  if (!value.isNumber()) return std::nullopt;
  return static_cast<float>(value.getNumericValue());
}

// Reads the line's own text state from operations [from, to), which set
// each of the four (the last setting counts). None otherwise.
std::optional<TextShowState> own_state(const std::vector<OperationView>& operations, size_t from, size_t to) {
  TextShowState state;
  std::set<std::string_view> seen;
  for (size_t i = from; i < to; ++i) {
    const OperationView& operation = operations[i];
    seen.insert(operation.op);
    if (operation.op == "Tf") {
      if (operation.operands.size() != 2 || !QPDFObjectHandle(operation.operands[0]).isName()) return std::nullopt;
      auto size = number_operand(operation, 1);
      if (!size) return std::nullopt;
      state.font = QPDFObjectHandle(operation.operands[0]).getName();
      state.size = *size;
      continue;
    }
    auto value = number_operand(operation, 0);
    if (!value || operation.operands.size() != 1) return std::nullopt;
    if (operation.op == "Tc") state.char_spacing = *value;
    if (operation.op == "Tw") state.word_spacing = *value;
    // "90 Tz" is kept as 0.9; line_spacing multiplies by 100 again when it writes.
    if (operation.op == "Tz") state.horizontal_scale = *value / 100;
  }
  // A repeated operator counts once in seen. With one of the four missing, the line would depend
  // on state set before the group, so it has no state of its own.
  if (seen.size() != kStateOperators.size()) return std::nullopt;
  return state;
}

// The group opened at open, if the operations from there have its shape.
std::optional<RetypedLine> line_at(const PageDrawing& drawing, size_t open) {
  const std::vector<OperationView>& operations = drawing.operations;
  // The bound also keeps open + 2, where the scan below starts, inside the list.
  if (open + 3 >= operations.size() || operations[open + 1].op != "q") return std::nullopt;
  // The prefix, the line's text state, then shows and text state alone.
  size_t i = open + 2;
  while (i < operations.size() && (operations[i].op == "cm" || kColourOperators.contains(operations[i].op))) ++i;
  const size_t state_begin = i;
  while (i < operations.size() && kStateOperators.contains(operations[i].op)) ++i;
  // The scan stopped at the first operation that is not text state, so own is what the first show
  // uses; font changes between later shows do not alter it.
  auto own = own_state(operations, state_begin, i);
  if (!own) return std::nullopt;
  while (i < operations.size() &&
         (kStateOperators.contains(operations[i].op) || kShowOperators.contains(operations[i].op))) {
    ++i;
  }
  // The scan stops at the first operation the shape does not allow, so a nested "q", or a "cm" or
  // colour after the text state, fails here.
  if (i + 1 >= operations.size() || operations[i].op != "Q" || operations[i + 1].op != "EMC") return std::nullopt;
  RetypedLine line{.open = open, .close = i + 1, .first = 0, .end = 0, .state_begin = state_begin, .own = *own};

  // Its objects: texts of one text block, one after the other, all under
  // the same matrix, and no other object.
  bool found = false;
  // The objects are in content order: from the first that ends after the mark.
  auto from = std::ranges::lower_bound(drawing.objects, open, {}, &DrawnObject::last);
  for (size_t k = static_cast<size_t>(from - drawing.objects.begin()); k < drawing.objects.size(); ++k) {
    const DrawnObject& object = drawing.objects[k];
    if (object.first > line.close) break;
    // The object must lie strictly between "q" and "Q": one that begins at or before "q", or
    // reaches i, the "Q", is not the group's alone.
    if (object.kind != DrawnKind::text || !object.in_text_block || object.text_clips || object.first <= open + 1 ||
        object.last >= i) {
      return std::nullopt;
    }
    if (!found) {
      line.first = k;
      found = true;
    } else if (k != line.end || !(object.ctm == drawing.objects[line.first].ctm)) {
      return std::nullopt;
    }
    line.end = k + 1;
    // Only the first text in another font sets this. With own scaling 0.9 and that text at 0.72,
    // fit is 0.8; an own scaling of 0 would divide by zero.
    if (!line.fit && object.text_state.font != own->font && own->horizontal_scale != 0) {
      line.fit = object.text_state.horizontal_scale / own->horizontal_scale;
    }
  }
  // Callers index the drawing's objects by first, so a group that draws nothing is refused.
  if (!found) return std::nullopt;
  return line;
}

}  // namespace

std::vector<RetypedLine> retyped_lines(const PageDrawing& drawing) {
  std::vector<RetypedLine> lines;
  for (size_t i = 0; i < drawing.operations.size(); ++i) {
    if (!opens_line(drawing.operations[i])) continue;
    if (auto line = line_at(drawing, i)) {
      lines.push_back(*line);
      // The loop's step then moves past "EMC". When the shape fails, i stays on the mark and the
      // operations after it are still searched.
      i = line->close;
    }
  }
  return lines;
}

std::optional<RetypedLine> retyped_line_of(const PageDrawing& drawing, size_t index) {
  if (index >= drawing.objects.size() || drawing.objects[index].kind != DrawnKind::text) return std::nullopt;
  // Back from the object's show, over what a group holds, to its mark.
  for (size_t i = drawing.objects[index].first; i-- > 0;) {
    const OperationView& operation = drawing.operations[i];
    if (opens_line(operation)) {
      auto line = line_at(drawing, i);
      if (line && index >= line->first && index < line->end) return line;
      return std::nullopt;
    }
    // "Q" and "EMC" are not in this list, so the walk from a text behind a closed group stops
    // there and never reaches that group's mark.
    if (operation.op != "q" && operation.op != "cm" && !kColourOperators.contains(operation.op) &&
        !kStateOperators.contains(operation.op) && !kShowOperators.contains(operation.op)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<ContentOperation> enclosed_line(const std::vector<ContentOperation>& prefix,
                                            const std::vector<ContentOperation>& body, bool marked) {
  std::vector<ContentOperation> out;
  if (marked) out.push_back(raw(std::string(kRetypedLineMark) + " BMC"));
  // Without the mark the pair is still written, so matrices, colours and text state set inside do
  // not reach what follows.
  out.push_back(raw("q"));
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(raw("Q"));
  if (marked) out.push_back(raw("EMC"));
  return out;
}

// No "Tf" is written here; the caller has to add one before the first show, or own_state will not
// recognise the group.
std::vector<ContentOperation> line_spacing(const TextShowState& own) {
  return {raw(format_content_number(own.char_spacing) + " Tc"), raw(format_content_number(own.word_spacing) + " Tw"),
          raw(format_content_number(own.horizontal_scale * 100) + " Tz")};
}

std::vector<ContentOperation> line_prefix(const std::vector<OperationView>& operations, const RetypedLine& line,
                                          bool without_colours) {
  std::vector<ContentOperation> prefix;
  for (size_t i = line.open + 2; i < line.state_begin; ++i) {
    if (without_colours && kColourOperators.contains(operations[i].op)) continue;
    prefix.push_back(owned_operation(operations[i]));
  }
  return prefix;
}

std::vector<ContentOperation> line_body(const std::vector<OperationView>& operations, const RetypedLine& line) {
  std::vector<ContentOperation> body;
  // "Q" stands at close - 1 and is left out, as enclosed_line adds its own: with close at 20 the
  // last operation taken is 18.
  for (size_t i = line.state_begin; i + 1 < line.close; ++i) body.push_back(owned_operation(operations[i]));
  return body;
}

std::optional<OperationsChange> moved_line(const PageDrawing& drawing, const RetypedLine& line,
                                           const AffineMatrix& page_transform) {
  // The first object's matrix serves for the whole group because line_at accepts only objects that
  // share it.
  auto matrix = moving_matrix(drawing.objects[line.first].ctm, page_transform);
  if (!matrix) return std::nullopt;
  OperationsChange change{.first = line.open, .end = line.close + 1, .replacement = {}};
  for (size_t i = line.open; i <= line.close; ++i) {
    // After the matrices and colours already there: the objects are drawn
    // through all of them, the new one last.
    if (i == line.state_begin) change.replacement.push_back(*matrix);
    change.replacement.push_back(owned_operation(drawing.operations[i]));
  }
  return change;
}

OperationsChange deleted_line(const RetypedLine& line) {
  // The span covers the mark, "q", "Q" and "EMC" together, so what remains is still balanced.
  return OperationsChange{.first = line.open, .end = line.close + 1, .replacement = {}};
}
