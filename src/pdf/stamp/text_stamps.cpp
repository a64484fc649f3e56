// Headers, footers, page numbers and Bates numbers.

#include <algorithm>
#include <cmath>

#include "lib/rect.h"
#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "pdf/stamp/stamp_body.h"
#include "pdf/stamp/stamp_edits.h"
#include "pdf/stamp/stamp_fonts.h"
#include "pdf/stamp/stamp_pages.h"
#include "pdf/stamp/stamp_streams.h"
#include "pdf/stamp/stamp_text.h"

namespace {

// Larger requests are lowered to this width, not refused.
constexpr uint32_t kMaxDigits = 12;

// How far a line reaches above and below its baseline, in the same units as the text size. Both
// fields start at 0 and only move outwards, which keeps their signs whatever a font's metrics say.
struct RunExtent {
  float ascent = 0;   // >= 0
  float descent = 0;  // <= 0
};

// A line may be split over several fonts, so the furthest reach of any run counts. An ascender of
// 800 in a 1000-unit font at size 10 gives 8; a font that states 0 units per em is read as having
// 1000, which avoids a division by zero.
RunExtent run_extent(const std::vector<FontRun>& runs, float size) {
  RunExtent extent;
  for (const FontRun& run : runs) {
    const float em = run.font->units_per_em ? run.font->units_per_em : 1000.0f;
    extent.ascent = std::max(extent.ascent, run.font->ascender * size / em);
    extent.descent = std::min(extent.descent, run.font->descender * size / em);
  }
  return extent;
}

// Where an item's baseline starts, in view space of the displayed page.
PointF slot_origin(StampSlot slot, float width, const RunExtent& extent, float page_width, float page_height,
                   float margin) {
  // The left slots keep this value. On a page 600 wide with margin 28 and text 100 wide, left
  // starts at 28, centre at 250 and right at 472.
  float x = margin;
  switch (slot) {
    case StampSlot::top_center:
    case StampSlot::bottom_center: x = (page_width - width) / 2; break;
    case StampSlot::top_right:
    case StampSlot::bottom_right: x = page_width - margin - width; break;
    default: break;
  }
  // y grows downwards here, so a top baseline lies the ascent below the margin, and a bottom one
  // is raised by the negative descent: height 800, margin 28 and descent -2 give 770.
  const float y = is_top_slot(slot) ? margin + extent.ascent : page_height - margin + extent.descent;
  return {x, y};
}

}  // namespace

// Header is handled by the default branch, which would also take watermark and background;
// add_text_stamp refuses those two itself.
std::string text_stamp_label(StampKind kind) {
  switch (kind) {
    case StampKind::bates: return "add_bates";
    case StampKind::page_number: return "add_page_numbers";
    default: return "add_header_footer";
  }
}

// Checks the options first, then expands the texts of all selected pages before drawing any, so
// that one call of prepare_stamp_fonts covers them together. After that each page gets a single
// stream holding all its items.
Result<Json> add_text_stamp(Engine& engine, DocumentId id, const TextStamp& options, const std::string& label,
                            ResourceNamer& namer) {
  auto page_count = open_page_count(engine, id);
  if (!page_count) return fail(std::move(page_count.error()));

  return apply_rewrite_edit(engine, id, label, [&](ObjectDocument& document) -> Status {
    if (options.kind == StampKind::watermark || options.kind == StampKind::background) {
      return fail(command_error("INVALID_STAMP"));
    }
    auto color = parse_color(options.color);
    if (!color) return fail(std::move(color.error()));
    std::vector<SlotText> items;
    for (const SlotText& item : options.items) {
      // Trimming only decides whether the item counts; the text that is kept retains its outer
      // spaces.
      if (!trim_white_space(lossy_utf8(item.text)).empty()) items.push_back(item);
    }
    if (items.empty()) return fail(command_error("EMPTY_TEXT"));

    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      QPDF& qpdf = document.qpdf();
      auto pages = stamp_page_list(qpdf, *page_count);
      if (!pages) return fail(std::move(pages.error()));
      auto selected = select_stamp_pages(options.pages, pages->size());
      if (!selected) return fail(std::move(selected.error()));

      const float size = std::clamp(options.size, 4.0f, 144.0f);
      // Negative margins count as 0; one beyond any page is held at the
      // largest coordinate a caller may send (the text then lies off the
      // page, as any margin wider than the page puts it).
      const float margin = std::isnan(options.margin) ? 0.0f : std::clamp(options.margin, 0.0f, kMaxPageCoordinate);
      const uint32_t digits = std::min(options.digits, kMaxDigits);
      // The last number printed, not the number of pages: start 5 on 3 selected pages gives 7. The
      // two agree when start is 1.
      const uint32_t total = options.start + static_cast<uint32_t>(selected->size()) - 1;

      // One flat list, page after page: item k of selected page i is entry i * items.size() + k,
      // so with 2 items the second item of the second page is entry 3. The drawing loop finds its
      // runs by the same formula, so both must keep this order.
      std::vector<std::string> texts;
      for (size_t i = 0; i < selected->size(); ++i) {
        for (const SlotText& item : items) {
          // Numbers follow the position in the selection, not the page's place in the document:
          // stamping the fifth and tenth pages from start 1 prints 1 and 2.
          texts.push_back(expand_stamp_text(item.text, options.start + static_cast<uint32_t>(i), digits, total));
        }
      }
      const std::vector<QPDFObjectHandle> stamped = pages_at(*pages, *selected);
      auto fonts = prepare_stamp_fonts(document, options.font, texts, namer, font_name_taken_on(stamped));
      if (!fonts) return fail(std::move(fonts.error()));

      for (size_t i = 0; i < stamped.size(); ++i) {
        const QPDFObjectHandle& page = stamped[i];
        const PageGeometry geometry = page_geometry(page);
        const DisplayedSize shown = displayed_size(geometry);

        // Set once for all items; the "q" and "Q" that stamp_content adds keep the colour from
        // leaking into later streams.
        std::string body = fill_color_line(*color);
        for (size_t k = 0; k < items.size(); ++k) {
          const std::vector<FontRun>& runs = fonts->runs[i * items.size() + k];
          if (runs.empty()) continue;
          const float run_width = text_runs_width(runs, size);
          const PointF origin =
              slot_origin(items[k].slot, run_width, run_extent(runs, size), shown.width, shown.height, margin);
          draw_text_runs(body, *fonts, runs, text_matrix_at(geometry, origin, 0), size);
        }
        if (auto added = add_stamp_font_resources(*fonts, page); !added) return added;
        // Text stamps are never behind, so they join the front list and the page's own content
        // gets its wrapper pair.
        QPDFObjectHandle stream = stamp_stream(qpdf, options.kind, false, body);
        const NewStamp stamp{stream.getObjGen(), options.kind, false};
        // Nothing is named for removal, so earlier stamps stay, even of the same kind: stamping
        // twice leaves two.
        if (auto arranged = arrange_page_stamps(qpdf, page, {&stamp, 1}, {}); !arranged) return arranged;
      }
      return {};
    });
  });
}
