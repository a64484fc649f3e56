/*
 * Redraws the normal appearance of a text, combo or list field's widgets from the field's current
 * value. The entry by id looks up the field and its default appearance string, then hands both to
 * the function that walks the widgets. For each widget that one settles rotation, border, padding
 * and colour, gathers the measurements in a WidgetBox, and writes background, border and clip.
 * Text or list rows are then laid out inside that box, and the finished stream is stored under /AP
 * /N. Layout works in upright coordinates throughout; only the stream's matrix turns the result.
 */
#include "pdf/forms/field_appearances.h"

#include <algorithm>
#include <cmath>

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/forms/appearance_fonts.h"
#include "pdf/forms/form_fields.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/pdf_number.h"

namespace {

// Used when neither widget nor field has a /DA. Its size 0 fails the "greater than 0" tests below,
// so the size is chosen automatically.
constexpr const char* kDefaultAppearance = "/Helv 0 Tf 0 g";
constexpr RgbColor kSelectedRow{0.6f, 0.75f, 0.96f};

// The widget's /MK /R reduced into 0..359.
int64_t widget_rotation(QPDFObjectHandle widget) {
  auto mk = dict_get_dict(widget, "/MK");
  if (!mk) return 0;
  auto r = dict_get_resolved(*mk, "/R");
  if (!r) return 0;
  auto number = number_value(*r);
  if (!number) return 0;
  // The remainder keeps the sign, hence the correction on return: -90 becomes 270, and 450 becomes
  // 90. A value such as 45 passes through and later matches no matrix, so the text stays upright.
  int64_t rotation = truncate_to_i64(*number) % 360;
  return rotation < 0 ? rotation + 360 : rotation;
}

// The upright frame for layout: bw and bh are already swapped for quarter turns, p is the padding
// on each side, and avail is the width between the paddings.
struct WidgetBox {
  float bw = 0, bh = 0;
  float p = 2;
  float avail = 1;
  uint8_t align = 0;

  // With p = 2, avail = 96 and a text 40 wide, centring (1) gives 30, right alignment (2) gives
  // 58, and any other value gives 2.
  float x_for(float width) const {
    if (align == 1) return p + (avail - width) / 2;
    if (align == 2) return p + avail - width;
    return p;
  }
};

void draw_text_content(AppearanceBuilder& builder, ObjectDocument& document, const FormField& field,
                       const WidgetBox& box, const std::string& da, const RgbColor& color) {
  std::string shown;
  if (field.kind == FieldKind::text && field.password) {
    // One asterisk per code point, not per byte, so an accented letter does not show as two.
    shown.assign(decode_utf8(field.value).size(), '*');
  } else if (field.kind == FieldKind::combo) {
    // A combo stores the option's value but shows its label. The first matching option wins, and
    // typed text that matches none is shown as it is.
    shown = field.value;
    for (const auto& option : field.options) {
      if (option.value == field.value) {
        shown = option.label;
        break;
      }
    }
  } else {
    shown = field.value;
  }
  AppearanceFonts fonts = appearance_fonts(document, shown);
  add_font_resources(builder, fonts);

  float size = 0;
  if (auto da_size = da_font_size(da); da_size && *da_size > 0) {
    size = *da_size;
  } else if (field.multiline) {
    size = 12;
  } else {
    // A single line is sized from the height, then shrunk to fit the width. With bh = 20 and p = 2
    // the size is 11.52; a text measuring 200 where 100 is available halves it to 5.76. Below 4 it
    // stops shrinking, and the caller's clip cuts what sticks out.
    size = std::clamp((box.bh - 2 * box.p) * 0.72f, 4.0f, 24.0f);
    const float width = text_width(fonts, shown, size);
    if (width > box.avail && width > 0) size = std::max(size * box.avail / width, 4.0f);
  }
  fill_color_op(builder, color);
  const auto [ascent, descent] = font_extent(fonts, size);

  // Comb cells divide the full box width, not avail. With bw = 100 and max_len = 10 a cell is 10
  // wide, so a third character 6 wide starts at 20 + 2 = 22. The zero test also guards the
  // division.
  if (field.comb && field.max_len && *field.max_len != 0) {
    const float y = (box.bh - (ascent + descent)) / 2;
    const float cell = box.bw / static_cast<float>(*field.max_len);
    size_t i = 0;
    for (char32_t c : decode_utf8(shown)) {
      const std::string one = encode_utf8(std::u32string(1, c));
      const float x = static_cast<float>(i) * cell + (cell - text_width(fonts, one, size)) / 2;
      push_line(builder, text_op(fonts, one, x, y, size));
      ++i;
    }
  } else if (field.multiline) {
    // The first baseline lies one ascent below the top padding. Empty lines draw nothing but still
    // move y down, which keeps blank paragraphs visible.
    float y = box.bh - box.p - ascent;
    for (const std::string& line : wrap_lines(fonts, shown, size, box.avail)) {
      if (!line.empty()) push_line(builder, text_op(fonts, line, box.x_for(text_width(fonts, line, size)), y, size));
      y -= 1.15f * size;
    }
  } else {
    // Descent is negative, so the sum is the baseline's offset: bh = 20, ascent 8 and descent -2
    // give y = 7, and the glyphs span 5 to 15.
    const float y = (box.bh - (ascent + descent)) / 2;
    push_line(builder, text_op(fonts, shown, box.x_for(text_width(fonts, shown, size)), y, size));
  }
}

void draw_list_content(AppearanceBuilder& builder, ObjectDocument& document, const FormField& field,
                       const WidgetBox& box, const std::string& da, const RgbColor& color) {
  // All labels are joined so that one set of fonts serves every row.
  std::string labels;
  for (size_t i = 0; i < field.options.size(); ++i) {
    if (i > 0) labels.push_back('\n');
    labels += field.options[i].label;
  }
  AppearanceFonts fonts = appearance_fonts(document, labels);
  add_font_resources(builder, fonts);
  float size = 12;
  if (auto da_size = da_font_size(da); da_size && *da_size > 0) size = *da_size;
  const float row = 1.15f * size;
  const float descent = font_extent(fonts, size).second;
  float y = box.bh - box.p;
  for (const auto& option : field.options) {
    y -= row;
    // Only rows that fit whole above the bottom edge are drawn. With bh = 50, p = 2 and size 12
    // the row bottoms are 34.2, 20.4 and 6.6; the next would be -7.2.
    if (y < 0) break;
    if (std::find(field.values.begin(), field.values.end(), option.value) != field.values.end()) {
      fill_color_op(builder, kSelectedRow);
      rect_op(builder, box.p, y, std::max(box.bw - 2 * box.p, 0.0f), row);
      push_line(builder, "f");
    }
    // Set again for each row, because the highlight leaves its own fill colour behind.
    fill_color_op(builder, color);
    push_line(builder, text_op(fonts, option.label, box.p + 1, y + (row - size) / 2 - 0.8f * descent, size));
  }
}

}  // namespace

Status rebuild_field_appearances(ObjectDocument& document, ObjectId field_id) {
  QPDF& qpdf = document.qpdf();
  auto field = find_listed_field(qpdf, field_id);
  if (!field) return fail(command_error("FIELD_NOT_FOUND"));
  std::optional<std::string> field_da;
  for (const CollectedField& collected : collect_fields(qpdf)) {
    if (collected.id == field_id) {
      field_da = collected.attrs.da;
      break;
    }
  }
  return rebuild_listed_field_appearances(document, *field, field_da);
}

// Needs at least one widget, since the first one's alignment is applied to all of them.
Status rebuild_listed_field_appearances(ObjectDocument& document, const FormField& field,
                                        const std::optional<std::string>& field_da) {
  QPDF& qpdf = document.qpdf();
  const uint8_t align = field.widgets.front().align;

  for (const FieldWidget& listed : field.widgets) {
    auto widget = dict_for_edit(qpdf, listed.id);
    if (!widget) return fail(std::move(widget.error()));
    const std::string da = text_value(*widget, "/DA").value_or(field_da.value_or(kDefaultAppearance));

    // A widget whose rectangle cannot be read keeps the appearance it has.
    const std::vector<float> r = dict_get_numbers(*widget, "/Rect");
    if (r.size() != 4) continue;
    const float w = std::fabs(r[2] - r[0]), h = std::fabs(r[3] - r[1]);

    const int64_t rotation = widget_rotation(*widget);
    AffineMatrix matrix{1, 0, 0, 1, 0, 0};
    WidgetBox box{.bw = w, .bh = h};
    // The matrices use the unswapped w and h. For 90 degrees on a 30 × 100 widget the box becomes
    // 100 × 30, and its corner (100, 30) lands on (0, 100), inside the widget.
    if (rotation == 90) matrix = {0, 1, -1, 0, w, 0};
    if (rotation == 180) matrix = {-1, 0, 0, -1, w, h};
    if (rotation == 270) matrix = {0, -1, 1, 0, 0, h};
    if (rotation == 90 || rotation == 270) std::swap(box.bw, box.bh);

    float border = 1;
    if (auto bs = dict_get_dict(*widget, "/BS")) {
      if (auto width = dict_get_number(*bs, "/W")) border = *width;
    }
    const auto background = mk_color(*widget, "/BG");
    const auto border_color = mk_color(*widget, "/BC");
    // A border takes up padding only when it has a colour: width 1 gives p = 3, and no /BC gives
    // 2.
    box.p = border_color ? border + 2 : 2;
    box.avail = std::max(box.bw - 2 * box.p, 1.0f);
    box.align = align;
    const RgbColor color = da_text_color(da).value_or(RgbColor{0, 0, 0});

    AppearanceBuilder builder;
    push_line(builder, "/Tx BMC");
    if (background) {
      fill_color_op(builder, *background);
      rect_op(builder, 0, 0, box.bw, box.bh);
      push_line(builder, "f");
    }
    if (border > 0 && border_color) {
      stroke_color_op(builder, *border_color);
      push_line(builder, format_pdf_number(border) + " w");
      // A stroke straddles its path, so insetting by half the width keeps the whole border inside
      // the box.
      rect_op(builder, border / 2, border / 2, box.bw - border, box.bh - border);
      push_line(builder, "S");
    }
    push_line(builder, "q");
    // The clip sits at half the padding, a little outside the text area, and ends with the Q
    // below.
    rect_op(builder, box.p / 2, box.p / 2, std::max(box.bw - box.p, 0.0f), std::max(box.bh - box.p, 0.0f));
    push_line(builder, "W n");
    if (field.kind == FieldKind::list) {
      draw_list_content(builder, document, field, box, da, color);
    } else {
      draw_text_content(builder, document, field, box, da, color);
    }
    push_line(builder, "Q");
    push_line(builder, "EMC");
    QPDFObjectHandle stream = finish_appearance(std::move(builder), qpdf, matrix, box.bw, box.bh);

    // The old normal appearance is only unlinked: the save drops it when
    // nothing else (an earlier flattening, another widget) still uses it.
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    // The copy keeps other entries such as /R and leaves a dictionary shared with another widget
    // unchanged. /D is removed because it would still show the old value while pressed.
    if (auto old = dict_get_dict(*widget, "/AP")) ap = old->shallowCopy();
    ap.replaceKey("/N", stream);
    ap.removeKey("/D");
    widget->replaceKey("/AP", ap);
  }
  return {};
}
