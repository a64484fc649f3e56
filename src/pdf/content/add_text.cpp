#include <algorithm>
#include <cstdio>
#include <iterator>

#include "lib/rect.h"
#include "lib/unicode_text.h"
#include "pdf/content/checked_change.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/text_layout.h"
#include "pdf/content/text_objects.h"

namespace {

constexpr float kLinePitch = 1.25f;

// The distance from the top of a line to its baseline.
float line_ascent(const std::vector<FontRun>& runs, float size) {
  if (runs.empty() || !runs.front().font || runs.front().font->units_per_em == 0) return 0.8f * size;
  const LoadedFont& font = *runs.front().font;
  return static_cast<float>(font.ascender) * size / static_cast<float>(font.units_per_em);
}

// The characters of text a reader should find, white space aside, in code
// point order.
std::u32string visible_sorted(std::u32string_view text) {
  std::u32string visible;
  for (char32_t c : text) {
    if (!is_white_space(c)) visible.push_back(c);
  }
  std::ranges::sort(visible);
  return visible;
}

// "FONT_MISSING_GLYPHS" naming the first character of expected (sorted)
// that found (sorted) lacks, as the font runs name a character no font has;
// "CONTENT_EDIT_UNSAFE" when none is missing but the text reads otherwise.
CommandError unread_text(const std::u32string& expected, const std::u32string& found) {
  std::u32string missing;
  std::ranges::set_difference(expected, found, std::back_inserter(missing));
  if (missing.empty()) return unsafe_edit_error("the new text would not read back as written");
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing.front()));
  return error_with_message("FONT_MISSING_GLYPHS", code);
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

  PageAddition add = [&](const PdfiumDocument& pdf, FPDF_PAGE loaded, const AffineMatrix& to_page) -> Status {
    std::vector<TextLine> drawn;
    const std::vector<std::string> lines = split_text_lines(text.text);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (trim_white_space(lines[i]).empty()) continue;  // keeps its place in the layout
      auto runs = system_font_runs(text.font, lines[i]);
      if (!runs) return fail(std::move(runs.error()));
      const float baseline = text.y + line_ascent(*runs, size) + static_cast<float>(i) * kLinePitch * size;
      const AffineMatrix matrix =
          view_box_matrix(to_page, {text.x, baseline}, {text.x + 1, baseline}, {text.x, baseline - 1});
      drawn.push_back(TextLine{std::move(*runs), matrix});
    }
    return add_text_lines(pdf.api(), pdf.get(), loaded, drawn, size, *color, std::nullopt);
  };
  // Every character must read back from the new objects: one drawn in a
  // font that does not have it would be missing for every reader.
  AddedCheck every_character = [&](const PdfiumApi& api, FPDF_PAGE loaded, size_t first, size_t end) -> Status {
    const std::u32string expected = visible_sorted(decode_utf8(text.text));
    const std::u32string found = visible_sorted(objects_characters(api, loaded, first, end));
    if (found != expected) return fail(unread_text(expected, found));
    return {};
  };
  return apply_page_addition(engine, id, "add_text", page, std::move(add), std::move(every_character));
}
