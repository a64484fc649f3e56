// Background colours.

#include "pdf/content/content_geometry.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "pdf/stamp/stamp_edits.h"
#include "pdf/stamp/stamp_pages.h"
#include "pdf/stamp/stamp_streams.h"

namespace {

// "r g b rg x0 y0 w h re f": the visible box as stored, whatever the rotation.
std::string background_body(const RgbColor& color, const PdfBox& box) {
  std::string body;
  for (float value : {color.r, color.g, color.b}) body += format_content_number(value) + " ";
  body += "rg ";
  // The re operator takes a corner, a width and a height, not two corners: a box from (10, 20) to
  // (110, 220) gives 10, 20, 100, 200.
  body += format_content_number(box.x0) + " " + format_content_number(box.y0) + " " +
          format_content_number(box.x1 - box.x0) + " " + format_content_number(box.y1 - box.y0) + " re f\n";
  return body;
}

}  // namespace

Result<Json> add_background(Engine& engine, DocumentId id, const std::string& color_text,
                            const std::optional<std::vector<uint32_t>>& pages_arg) {
  // Taken from the open document before the rewrite, so that stamp_page_list can hold the
  // object-level list against it.
  auto page_count = open_page_count(engine, id);
  if (!page_count) return fail(std::move(page_count.error()));

  return apply_rewrite_edit(engine, id, "add_background", [&](ObjectDocument& document) -> Status {
    // Parsing the colour inside the rewrite keeps load errors ahead of "INVALID_COLOR".
    auto color = parse_color(color_text);
    if (!color) return fail(std::move(color.error()));
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      QPDF& qpdf = document.qpdf();
      auto pages = stamp_page_list(qpdf, *page_count);
      if (!pages) return fail(std::move(pages.error()));
      auto selected = select_stamp_pages(pages_arg, pages->size());
      if (!selected) return fail(std::move(selected.error()));
      // Only an earlier background is named for replacement, so a second call swaps the colour
      // instead of stacking fills.
      constexpr StampKind kReplaced[] = {StampKind::background};
      for (const QPDFObjectHandle& page : pages_at(*pages, *selected)) {
        // Each page gets its own stream because the rectangle depends on that page's box.
        const std::string body = background_body(*color, page_geometry(page).box);
        QPDFObjectHandle stream = stamp_stream(qpdf, StampKind::background, true, body);
        const NewStamp stamp{stream.getObjGen(), StampKind::background, true};
        // The view covers the single local stamp. A failure on a later page fails the whole edit,
        // so the pages arranged before it do not reach the open document.
        if (auto arranged = arrange_page_stamps(qpdf, page, {&stamp, 1}, kReplaced); !arranged) return arranged;
      }
      return {};
    });
  });
}
