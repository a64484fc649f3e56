/*
 * Walks one text-showing operation along the text matrix and decides what the marks take from it.
 * Fonts with per-glyph metrics go through scrub_per_glyph, which rebuilds the operation as a "TJ"
 * array; other fonts go through scrub_whole, which estimates one box and keeps or drops
 * everything. Both move the text matrix in the shared state whether or not something is removed,
 * so operations must arrive in content order.
 */
#include "pdf/redact/scrub/text_showing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/content/content_geometry.h"
#include "pdf/redact/scrub/content_scrubber.h"
#include "pdf/redact/scrub/content_text.h"

namespace {

const FontMetrics& default_metrics() {
  static const FontMetrics metrics;
  return metrics;
}

AffineMatrix translation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }

// The shift is applied before the line matrix, so the leading is measured in text space and
// follows its scale and rotation. Text restarts from the line's start, not from where the last
// glyph ended.
void next_line(ScrubState& state) {
  state.line_matrix = matrix_concat(translation(0, -state.current().leading), state.line_matrix);
  state.text_matrix = state.line_matrix;
}

ContentOperation make_operation(const std::string& op, std::vector<QPDFObjectHandle> operands, std::string text) {
  return ContentOperation{op, std::move(operands), std::move(text)};
}

ContentOperation simple_operation(const std::string& op, QPDFObjectHandle operand) {
  return make_operation(op, {operand}, operand.unparse() + " " + op);
}

// All four corners are mapped because a rotated or skewed matrix can make any of them the extreme
// one; the answer is the upright box around them.
PageBox mapped_box(const AffineMatrix& matrix, float x0, float y0, float x1, float y1) {
  PageBox box;
  for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
    box.add(matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f);
  }
  return box;
}

// Whether the box meets some mark, edges included.
bool reaches_any_mark(const PageBox& box, const std::vector<MarkRect>& marks) {
  for (const MarkRect& mark : marks) {
    if (mark.x1 >= box.x0 && box.x1 >= mark.x0 && mark.y1 >= box.y0 && box.y1 >= mark.y0) return true;
  }
  return false;
}

// The glyph's box on the page: its own outline's where the font's program
// gives it, else the font's ascent and descent over its advance (at least
// 0.3 wide). A glyph far from every mark is not looked up: neither box can
// reach a mark from there.
PageBox glyph_page_box(const ScrubContext& context, const ScrubGraphicsState& gs, const AffineMatrix& to_page,
                       const FontMetrics& font, uint32_t code, float width) {
  const float shown = width > 0 ? width : 0.3f;
  const PageBox font_box = mapped_box(to_page, 0, font.descent, shown, font.ascent);
  if (!gs.glyph_boxes) return font_box;
  // This wide region is tested first so that the font program is consulted only for glyphs that
  // could reach a mark.
  const GlyphBox region = plausible_glyph_region(width);
  if (!reaches_any_mark(mapped_box(to_page, region.x0, region.y0, region.x1, region.y1), context.marks)) {
    return font_box;
  }
  const auto own = gs.glyph_boxes->box(code);
  if (!own) return font_box;
  return mapped_box(to_page, own->x0, own->y0, own->x1, own->y1);
}

// A glyph goes when its centre lies in a mark or one mark covers at least 30 % of its box. For a
// box from 0 to 10 both ways, a mark over x 6 to 20 at full height misses the centre at 5 but
// covers 40 of 100, so the glyph goes; from x 8 it covers 20 and the glyph stays.
bool glyph_under_mark(const PageBox& box, const std::vector<MarkRect>& marks) {
  const float cx = (box.x0 + box.x1) / 2;
  const float cy = (box.y0 + box.y1) / 2;
  float area = (box.x1 - box.x0) * (box.y1 - box.y0);
  // The negated test also catches NaN, and the floor keeps the division below away from zero for
  // flat boxes.
  if (!(area >= 0.000001f)) area = 0.000001f;
  for (const MarkRect& mark : marks) {
    if (cx >= mark.x0 && cx <= mark.x1 && cy >= mark.y0 && cy <= mark.y1) return true;
    const float w = std::min(box.x1, mark.x1) - std::max(box.x0, mark.x0);
    const float h = std::min(box.y1, mark.y1) - std::max(box.y0, mark.y0);
    if (w > 0 && h > 0 && (w * h) / area >= 0.3f) return true;
  }
  return false;
}

// The new "TJ" array being built, as operand objects and as text.
struct NewArray {
  // items and texts grow in step: each element is pushed to both, so the operands and the written
  // text describe the same array.
  std::vector<QPDFObjectHandle> items;
  std::vector<std::string> texts;
  bool has_string = false;
  float adjustment = 0;

  // Adjustments add up until a string or the end needs them, so neighbouring numbers and removed
  // glyphs become one number. An amount too small to write stays in the sum.
  void flush_adjustment() {
    if (std::abs(adjustment) > 0.0001f) {
      items.push_back(QPDFObjectHandle::newReal(static_cast<double>(adjustment), 4, true));
      texts.push_back(format_content_number(adjustment));
      adjustment = 0;
    }
  }
  void push_string(const std::string& bytes, bool hex) {
    items.push_back(QPDFObjectHandle::newString(bytes));
    texts.push_back(hex ? hex_string_text(bytes) : literal_string_text(bytes));
    has_string = true;
  }
  ContentOperation operation() const {
    std::string text = "[";
    for (size_t i = 0; i < texts.size(); ++i) text += (i ? " " : "") + texts[i];
    text += "] TJ";
    return make_operation("TJ", {QPDFObjectHandle::newArray(items)}, text);
  }
};

struct Elements {
  std::vector<QPDFObjectHandle> items;
  // The written form of each string element, in order.
  std::vector<bool> hex_forms;
};

Elements text_elements(const ContentOperation& operation) {
  Elements elements;
  if (operation.op == "TJ") {
    QPDFObjectHandle array = operation.operands.empty() ? QPDFObjectHandle::newNull() : operation.operands[0];
    if (array.isArray()) {
      for (QPDFObjectHandle item : array.aitems()) elements.items.push_back(item);
    }
  } else if (!operation.operands.empty()) {
    elements.items.push_back(operation.operands.back());
  }
  const std::vector<bool> forms = string_token_forms(operation.text);
  size_t strings = 0;
  for (QPDFObjectHandle& item : elements.items) strings += item.isString() ? 1 : 0;
  // A "Tj" shows its last operand: the last string token of its text.
  const size_t skip = operation.op == "TJ" || forms.size() < strings ? 0 : forms.size() - strings;
  for (size_t i = 0; i < strings; ++i) elements.hex_forms.push_back(skip + i < forms.size() && forms[skip + i]);
  return elements;
}

// Per-glyph removal; true when a glyph went.
bool scrub_per_glyph(ScrubContext& context, ScrubState& state, const FontMetrics& font, const Elements& elements,
                     NewArray& array) {
  ScrubGraphicsState& gs = state.current();
  const float tfs = gs.font_size;
  const float th = gs.horizontal_scale;
  // Scales glyph space, where the font size is 1, to text space, with horizontal scaling on x only
  // and the rise as an upward shift.
  const AffineMatrix m1{tfs * th, 0, 0, tfs, 0, gs.rise};
  bool removed_any = false;
  size_t string_index = 0;
  for (QPDFObjectHandle item : elements.items) {
    if (!item.isString()) {
      const float n = operand_number(item);
      // A positive number moves back against the writing direction: 500 at size 12 and full
      // scaling shifts by -6.
      state.text_matrix = matrix_concat(translation((-n / 1000.0f) * tfs * th, 0), state.text_matrix);
      array.adjustment += n;
      continue;
    }
    const bool hex = elements.hex_forms[string_index++];
    const std::string bytes = item.getStringValue();
    std::string kept;
    const auto flush = [&] {
      if (kept.empty()) return;
      array.flush_adjustment();
      array.push_string(kept, hex);
      kept.clear();
    };
    for (const CharCode& code : split_char_codes(font.code_length, bytes)) {
      const float w = font.width_of(code.code);
      const AffineMatrix to_page = matrix_concat(matrix_concat(m1, state.text_matrix), gs.ctm);
      // The box must be taken before the text matrix advances below, or each glyph would be judged
      // at the place of the next one.
      const PageBox box = glyph_page_box(context, gs, to_page, font, code.code, w);
      // Word spacing applies to the single-byte code 32 only, so a longer code with that value
      // does not get it.
      const float word = code.code == 32 && font.code_length == 1 ? gs.word_spacing : 0.0f;
      const float tx = (w * tfs + gs.char_spacing + word) * th;
      state.text_matrix = matrix_concat(translation(tx, 0), state.text_matrix);
      if (glyph_under_mark(box, context.marks)) {
        ++context.counters.glyphs;
        removed_any = true;
        // The kept run is written before the removed glyph's advance joins the adjustment; the
        // other way round the gap would open in front of that run.
        flush();
        // Turns the lost advance back into thousandths of the font size. With width 0.5, size 12,
        // character spacing 1 and full scaling, tx is 7 and the adjustment about -583.3, which
        // moves the text right by 7 again. A zero scale is left out because it cannot be divided
        // by.
        if (std::abs(tfs * th) > 0.000001f) array.adjustment -= 1000.0f * tx / (tfs * th);
      } else {
        if (kept.empty()) array.flush_adjustment();
        kept.append(bytes, code.start, code.end - code.start);
      }
    }
    flush();
  }
  // A trailing adjustment is written too, so that text shown by the next operation starts where it
  // did.
  array.flush_adjustment();
  return removed_any;
}

// Judges the operation whole; true when it overlaps a mark.
bool scrub_whole(ScrubContext& context, ScrubState& state, const FontMetrics& font, const Elements& elements) {
  ScrubGraphicsState& gs = state.current();
  size_t codes = 0;
  for (QPDFObjectHandle item : elements.items) {
    if (item.isString()) codes += split_char_codes(font.code_length, item.getStringValue()).size();
  }
  // Each code is taken as one em wide, and an operation without codes still counts as one. Four
  // codes at size 10 give a horizontal box from -0.1 to 4.1 em and an advance of 40.
  const float n = static_cast<float>(std::max<size_t>(codes, 1));
  const AffineMatrix m1{gs.font_size * gs.horizontal_scale, 0, 0, gs.font_size, 0, gs.rise};
  const AffineMatrix to_page = matrix_concat(matrix_concat(m1, state.text_matrix), gs.ctm);
  const PageBox box = font.vertical ? mapped_box(to_page, -0.6f, -n - 0.2f, 0.6f, 0.2f)
                                    : mapped_box(to_page, -0.1f, font.descent - 0.1f, n + 0.1f, font.ascent + 0.2f);
  const AffineMatrix advance =
      font.vertical ? translation(0, -n * gs.font_size) : translation(n * gs.font_size * gs.horizontal_scale, 0);
  state.text_matrix = matrix_concat(advance, state.text_matrix);
  return overlaps_any_mark(box, context.marks);
}

}  // namespace

bool scrub_text_showing(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                        std::vector<ContentOperation>& out) {
  // Holds the side effects of the quote operators, which "TJ" lacks. It is written only ahead of a
  // replacement; the untouched operation still sets the spacing and moves the line by itself.
  std::vector<ContentOperation> prefix;
  const bool quote = operation.op == "'" || operation.op == "\"";
  if (operation.op == "\"" && operation.operands.size() == 3) {
    state.current().word_spacing = operand_number(operation.operands[0]);
    state.current().char_spacing = operand_number(operation.operands[1]);
    prefix.push_back(simple_operation("Tw", operation.operands[0]));
    prefix.push_back(simple_operation("Tc", operation.operands[1]));
  }
  if (quote) {
    // The line move comes before any glyph is measured, since the string is shown on the new line.
    next_line(state);
    prefix.push_back(make_operation("T*", {}, "T*"));
  }
  const Elements elements = text_elements(operation);
  const FontMetrics& font = state.current().font ? *state.current().font : default_metrics();

  if (font.per_glyph) {
    NewArray array;
    if (!scrub_per_glyph(context, state, font, elements, array)) {
      out.push_back(operation);
      return false;
    }
    // When every glyph went, the array would hold numbers alone; an empty string gives it a string
    // element.
    if (!array.has_string) array.push_string("", false);
    for (ContentOperation& op : prefix) out.push_back(std::move(op));
    out.push_back(array.operation());
    return true;
  }
  if (!scrub_whole(context, state, font, elements)) {
    out.push_back(operation);
    return false;
  }
  ++context.counters.text_ops;
  for (ContentOperation& op : prefix) out.push_back(std::move(op));
  out.push_back(make_operation("TJ", {QPDFObjectHandle::newArray()}, "[] TJ"));
  return true;
}
