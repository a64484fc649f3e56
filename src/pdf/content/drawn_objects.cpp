/*
 * Replays a page's operations once, in order, with just enough graphics state to tell which of
 * them draw an object. State operators change the current GraphicsState, and drawing operators
 * append a DrawnObject holding a copy of the matrix, and for text of the text state, in force at
 * that moment. The path being built, the text block flag and the open text are kept beside that
 * state, so "q" and "Q" do not touch them. An object's position in the result is its index, so one
 * entry too many or too few shifts those after it.
 */
#include "pdf/content/drawn_objects.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace {

const std::set<std::string, std::less<>> kPathConstruction = {"m", "l", "c", "v", "y", "h", "re"};
// A path of moves alone draws nothing and is no object.
constexpr size_t kNoPath = SIZE_MAX;
// Leaves out "m" and "h", so "m h S" makes no object although it did start a path.
const std::set<std::string, std::less<>> kPathSegments = {"l", "c", "v", "y", "re"};
const std::set<std::string, std::less<>> kPathPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*"};
// Operators after which the next text starts from the line matrix, not from
// where the previous text ended.
const std::set<std::string, std::less<>> kTextPositioning = {"Td", "TD", "Tm", "T*", "BT", "ET"};

// A copy of an operand: the object handle's readers are not const.
QPDFObjectHandle operand(const OperationView& operation, size_t index) { return operation.operands[index]; }

QPDFObjectHandle last_operand(const OperationView& operation) { return operation.operands.back(); }

// Saved and restored as a whole by "q" and "Q": a font, spacing or render mode set between them
// gives way to the earlier one at the "Q".
struct GraphicsState {
  AffineMatrix ctm;
  int render_mode = 0;
  TextShowState text;
};

// The spacing and scaling operators pass their present value as otherwise, so a missing or
// non-numeric operand changes nothing; "Tf" passes 0.
float number_operand(const OperationView& operation, size_t index, float otherwise) {
  if (index >= operation.operands.size() || !operand(operation, index).isNumber()) return otherwise;
  return static_cast<float>(operand(operation, index).getNumericValue());
}

bool non_empty_string(QPDFObjectHandle value) {
  return value.isString() && !value.getStringValue().empty();
}

// Whether a text-showing operation draws any glyph.
bool shows_glyphs(const OperationView& operation) {
  if (operation.operands.empty()) return false;
  // The string is the last operand of all four operators; the double quote operator has two
  // numbers before it. A "TJ" array of numbers and empty strings moves the text position but draws
  // nothing.
  QPDFObjectHandle last = operation.operands.back();
  if (operation.op != "TJ") return non_empty_string(last);
  if (!last.isArray()) return false;
  for (int i = 0; i < last.getArrayNItems(); ++i) {
    if (non_empty_string(last.getArrayItem(i))) return true;
  }
  return false;
}

// None means that the "Do" adds no object and takes no index, as for a name the resources lack.
std::optional<DrawnKind> xobject_kind(QPDFObjectHandle xobjects, const OperationView& operation) {
  if (operation.operands.empty() || !last_operand(operation).isName() || !xobjects.isDictionary()) {
    return std::nullopt;
  }
  QPDFObjectHandle xobject = xobjects.getKey(last_operand(operation).getName());
  if (!xobject.isStream()) return std::nullopt;
  QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
  if (subtype.isNameAndEquals("/Image")) return DrawnKind::image;
  if (subtype.isNameAndEquals("/Form")) return DrawnKind::form;
  return std::nullopt;
}

bool names_resource(QPDFObjectHandle resources, const OperationView& operation) {
  return !operation.operands.empty() && last_operand(operation).isName() && resources.isDictionary() &&
         resources.hasKey(last_operand(operation).getName());
}

std::optional<AffineMatrix> matrix_operands(const OperationView& operation) {
  if (operation.operands.size() != 6) return std::nullopt;
  float v[6];
  for (size_t i = 0; i < 6; ++i) {
    if (!operand(operation, i).isNumber()) return std::nullopt;
    v[i] = static_cast<float>(operand(operation, i).getNumericValue());
  }
  return AffineMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

}  // namespace

std::optional<std::vector<DrawnObject>> drawn_objects(const std::vector<OperationView>& operations,
                                                      QPDFObjectHandle xobjects, QPDFObjectHandle shadings) {
  std::vector<DrawnObject> objects;
  std::vector<GraphicsState> saved;
  GraphicsState state;
  bool in_text = false;
  // The first construction operation of the path being built, if any.
  size_t path_start = kNoPath;
  bool path_has_segment = false;
  bool path_clips = false;
  // The last text object of the text block whose end position is still
  // where the next text would start.
  std::optional<size_t> open_text;

  auto add = [&](DrawnKind kind, size_t first, size_t last) {
    objects.push_back({.kind = kind, .first = first, .last = last, .ctm = state.ctm, .in_text_block = in_text});
  };

  for (size_t i = 0; i < operations.size(); ++i) {
    const OperationView& operation = operations[i];
    const std::string_view op = operation.op;
    if (op == "q") {
      saved.push_back(state);
    } else if (op == "Q") {
      if (!saved.empty()) {  // an unmatched "Q" changes nothing
        state = saved.back();
        saved.pop_back();
      }
    } else if (op == "cm") {
      auto matrix = matrix_operands(operation);
      // Other unusable operands are passed over, but an unknown matrix would falsify the ctm of
      // the objects that follow, so the whole walk gives up.
      if (!matrix) return std::nullopt;
      // The new matrix applies before the one in force: under a scale by 2, a "cm" that shifts by
      // 10 moves things by 20.
      state.ctm = matrix_concat(*matrix, state.ctm);
    } else if (op == "Tr") {
      if (!operation.operands.empty() && operand(operation, 0).isNumber()) {
        state.render_mode = static_cast<int>(operand(operation, 0).getNumericValue());
      }
    } else if (op == "Tf") {
      if (operation.operands.size() == 2 && operand(operation, 0).isName()) {
        state.text.font = operand(operation, 0).getName();
        state.text.size = number_operand(operation, 1, 0);
      }
    } else if (op == "Tc") {
      state.text.char_spacing = number_operand(operation, 0, state.text.char_spacing);
    } else if (op == "Tw") {
      state.text.word_spacing = number_operand(operation, 0, state.text.word_spacing);
    } else if (op == "Tz") {
      // The operand is a percentage and the field a factor: "50 Tz" stores 0.5. The fallback is
      // multiplied by 100 so that the division gives the present value back.
      state.text.horizontal_scale = number_operand(operation, 0, state.text.horizontal_scale * 100) / 100;
    } else if (op == "BT" || op == "ET") {
      in_text = op == "BT";
    } else if (kPathConstruction.contains(op)) {
      // Only the first construction operation counts: "m l l S" starting at operation 5 becomes an
      // object from 5 to 8.
      if (path_start == kNoPath) path_start = i;
      path_has_segment = path_has_segment || kPathSegments.contains(op);
    } else if (op == "W" || op == "W*") {
      path_clips = true;
    } else if (kPathPainting.contains(op) || op == "n") {
      // "n" ends a path without painting it. It adds no object but must still clear the three path
      // variables, or the next path would start at this one's first operation and inherit its
      // clipping mark.
      if (op != "n" && path_start != kNoPath && path_has_segment) {
        add(DrawnKind::path, path_start, i);
        objects.back().clips = path_clips;
      }
      path_start = kNoPath;
      path_has_segment = false;
      path_clips = false;
    } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
      // Word spacing comes first, then character spacing. Both are stored before the object is
      // added, so this text is shown with them, and they stay in force for later texts.
      if (op == "\"" && operation.operands.size() == 3) {
        state.text.word_spacing = number_operand(operation, 0, state.text.word_spacing);
        state.text.char_spacing = number_operand(operation, 1, state.text.char_spacing);
      }
      // The two quote operators move to the next line first, so they do not start where the
      // previous text ended. The mark goes on the earlier object before open_text moves on: in
      // "(a) Tj (b) Tj" it is the first that gets advance_used.
      const bool continues = op == "Tj" || op == "TJ";
      if (continues && open_text) objects[*open_text].advance_used = true;
      if (!continues) open_text.reset();
      // Text before any font is chosen shows nothing.
      if (!state.text.font.empty() && shows_glyphs(operation)) {
        add(DrawnKind::text, i, i);
        objects.back().text_clips = state.render_mode >= 4;
        objects.back().text_state = state.text;
        open_text = objects.size() - 1;
      }
    } else if (op == "Do") {
      if (auto kind = xobject_kind(xobjects, operation)) add(*kind, i, i);
    } else if (op == "BI") {
      add(DrawnKind::image, i, i);
    } else if (op == "sh") {
      if (names_resource(shadings, operation)) add(DrawnKind::shading, i, i);
    }
    // Checked after the branches so that "BT" and "ET", which have one of their own, close the
    // open text too; the other positioning operators matter only here.
    if (kTextPositioning.contains(op)) open_text.reset();
  }
  return objects;
}
