/*
 * Builds a single content stream of filled rectangles, with label text over them when asked, and
 * puts it behind the page's own content so that it paints on top. Rectangles are written in PDF
 * coordinates, while labels are laid out in the marks' own coordinates and mapped through
 * text_matrix_at. The label's font is embedded once per page and shared by all its boxes.
 * add_cover_boxes draws the label as given, so trimmed_label has to run before it.
 */
#include "pdf/redact/apply/cover_content.h"

#include <algorithm>
#include <cmath>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/fonts/font_family.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/redact/redaction_marks.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/stamp/resource_names.h"
#include "pdf/stamp/stamp_streams.h"

namespace {

bool is_unicode_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// NaN operands are passed over, as the size rule asks.
float min_ignoring_nan(std::initializer_list<float> values) {
  // NAN stands for "nothing found yet", so the answer is NaN when every operand is.
  float best = NAN;
  for (float v : values) {
    if (std::isnan(v)) continue;
    if (std::isnan(best) || v < best) best = v;
  }
  return best;
}

struct Label {
  SharedFont font;
  std::string text;
  std::string resource;
};

// Embeds the label's font for this page; none when no single font covers it.
Result<std::optional<Label>> page_label(ObjectDocument& document, QPDFObjectHandle page, const std::string& text) {
  auto runs = system_font_runs(FontFamily::sans, text);
  // An empty optional inside a successful result means "no label", and the boxes are still drawn;
  // a font that fails to embed is an error instead.
  if (!runs || runs->size() != 1) return std::optional<Label>{};
  const SharedFont font = (*runs)[0].font;
  CharacterSet characters;
  for (char32_t c : decode_utf8(text)) characters.insert(c);
  auto embedded = embed_type0_font(document, *font, characters);
  if (!embedded) return fail(std::move(embedded.error()));
  // The cover stream shares the page's resources, so a name already in its "/Font" would replace a
  // font that the page's own text uses.
  const std::string name = process_resource_namer().unique_name(
      "QvRdF", [&](const std::string& candidate) { return page_resource_has(page, "/Font", candidate); });
  QPDFObjectHandle reference =
      document.qpdf().getObject(static_cast<int>(embedded->number), embedded->generation);
  if (auto set = set_page_resource(page, "/Font", "/" + name, reference); !set) return fail(std::move(set.error()));
  return std::optional<Label>{Label{font, text, name}};
}

void append_label(std::string& out, const Label& label, const PageGeometry& geometry, const Area& area,
                  const char* color) {
  // The width at size 1, which scales linearly; the floor keeps the division below from dividing
  // by zero.
  const float tw = std::max(font_text_width(*label.font, label.text, 1), 0.01f);
  // The smallest of three limits: height, width less 2 units on each side, and 48. An area of 100
  // x 20 with tw 5 allows 12.4, 19.2 and 48, so the size is 12.4.
  const float size = min_ignoring_nan({0.62f * area.h, std::max(area.w - 4, 0.0f) / tw, 48.0f});
  // Negated so that a NaN size is refused as well. Boxes lower than about 6.5 units get no label,
  // as 0.62 of their height is below 4.
  if (!(size >= 4)) return;
  const float x = area.x + (area.w - tw * size) / 2;
  // The baseline lies below the middle by about a third of the size, so that the letters look
  // centred: an area 20 high at y 0 with size 12.4 puts it at 14.34.
  const float y = area.y + area.h / 2 + 0.35f * size;
  const AffineMatrix m = text_matrix_at(geometry, PointF{x, y}, 0);
  // The matrix already carries the position, hence "0 0 Td". The q and Q confine matrix and colour
  // to this label; without them the next one would be placed relative to it.
  out += "q " + format_content_number(m.a) + " " + format_content_number(m.b) + " " + format_content_number(m.c) +
         " " + format_content_number(m.d) + " " + format_content_number(m.e) + " " + format_content_number(m.f) +
         " cm BT " + color + " /" + label.resource + " " + format_content_number(size) + " Tf 0 0 Td " +
         glyph_hex_string(*label.font, label.text) + " Tj ET Q\n";
}

}  // namespace

std::optional<std::string> trimmed_label(const std::optional<std::string>& overlay_text) {
  if (!overlay_text) return std::nullopt;
  std::u32string chars = decode_utf8(*overlay_text);
  // Works on code points, so a multi-byte blank is trimmed whole; blanks between words stay.
  size_t begin = 0, end = chars.size();
  while (begin < end && is_unicode_white(chars[begin])) ++begin;
  while (end > begin && is_unicode_white(chars[end - 1])) --end;
  if (begin == end) return std::nullopt;
  return encode_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

Status add_cover_boxes(ObjectDocument& document, QPDFObjectHandle page, const std::vector<Area>& areas,
                       const RgbColor& fill, const std::optional<std::string>& label_text) {
  QPDF& qpdf = document.qpdf();
  const PageGeometry geometry = page_geometry(page);
  std::string cover = "q\n" + format_content_number(fill.r) + " " + format_content_number(fill.g) + " " +
                      format_content_number(fill.b) + " rg\n";
  for (const MarkRect& r : marks_to_pdf_rects(areas, geometry)) {
    // "re" takes a corner and a size, not two corners: a mark from (10, 20) to (110, 40) becomes
    // "10 20 100 20 re f".
    cover += format_content_number(r.x0) + " " + format_content_number(r.y0) + " " +
             format_content_number(r.x1 - r.x0) + " " + format_content_number(r.y1 - r.y0) + " re f\n";
  }
  if (label_text) {
    auto label = page_label(document, page, *label_text);
    if (!label) return fail(std::move(label.error()));
    if (*label) {
      // Picks the label colour that contrasts with the fill: pure green gives 0.587 and black
      // text, pure red 0.299 and white text.
      const float luminance = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
      const char* color = luminance > 0.55f ? "0 0 0 rg" : "1 1 1 rg";
      for (const Area& area : areas) append_label(cover, **label, geometry, area, color);
    }
  }
  cover += "Q\n";

  auto existing = page_content_ids(page);
  if (!existing) return fail(std::move(existing.error()));
  QPDFObjectHandle covers = qpdf.newStream();
  set_stamp_stream_data(covers, std::span(reinterpret_cast<const uint8_t*>(cover.data()), cover.size()));
  // Enclosing keeps graphics state left over by the page's content from shifting or clipping the
  // boxes. The cover's id must come last, since later streams paint over earlier ones.
  std::vector<QPDFObjGen> ids = enclose_page_content(qpdf, page, *existing);
  ids.push_back(covers.getObjGen());
  return set_page_contents(page, ids);
}
