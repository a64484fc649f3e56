#include <algorithm>

#include "lib/rect.h"
#include "lib/unicode_text.h"
#include "pdf/content/checked_change.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/text_layout.h"
#include "pdf/content/text_objects.h"
#include "pdf/history/edit_protocol.h"

namespace {

constexpr float kLinePitch = 1.25f;

// The distance from the top of a line to its baseline.
float line_ascent(const std::vector<FontRun>& runs, float size) {
  if (runs.empty() || !runs.front().font || runs.front().font->units_per_em == 0) return 0.8f * size;
  const LoadedFont& font = *runs.front().font;
  return static_cast<float>(font.ascender) * size / static_cast<float>(font.units_per_em);
}

}  // namespace

Result<Json> add_text(Engine& engine, DocumentId id, uint32_t page, const NewText& text) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  if (trim_white_space(text.text).empty()) return fail(command_error("EMPTY_TEXT"));
  if (!is_page_coordinate(text.x) || !is_page_coordinate(text.y)) return fail(command_error("INVALID_RECT"));
  auto color = parse_color_rgba(text.color);
  if (!color) return fail(std::move(color.error()));
  const float size = std::clamp(text.size, 2.0f, 400.0f);

  PdfiumChange change = [&](OpenDocument& doc, const SharedBytes&) -> Status {
    const PdfiumApi& api = doc.pdf.api();
    Result<AffineMatrix> to_page = [&]() -> Result<AffineMatrix> {
      auto loaded = load_content_page(api, doc.pdf.get(), page);
      if (!loaded) return fail(std::move(loaded.error()));
      return view_to_page_matrix(api, loaded->get());
    }();  // the page closes here: create_text_objects loads it again
    if (!to_page) return fail(std::move(to_page.error()));

    const std::vector<std::string> lines = split_text_lines(text.text);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (trim_white_space(lines[i]).empty()) continue;  // keeps its place in the layout
      auto runs = system_font_runs(text.font, lines[i]);
      if (!runs) return fail(std::move(runs.error()));
      const float baseline = text.y + line_ascent(*runs, size) + static_cast<float>(i) * kLinePitch * size;
      const AffineMatrix matrix =
          view_box_matrix(*to_page, {text.x, baseline}, {text.x + 1, baseline}, {text.x, baseline - 1});
      TextObjectsRequest request{.page = page,
                                 .insert_at = std::nullopt,
                                 .text = lines[i],
                                 .family = text.font,
                                 .size = size,
                                 .color = *color,
                                 .matrix = matrix};
      if (auto drawn = create_text_objects_from_runs(api, doc.pdf.get(), request, *runs); !drawn) return drawn;
    }
    return {};
  };
  return apply_pdfium_edit(engine, id, "add_text",
                           checked_page_change(engine, page, added_on_top, std::move(change)));
}
