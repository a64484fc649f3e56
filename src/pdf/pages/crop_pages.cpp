/*
 * Narrows the crop box of chosen pages by margins given for the page as it is displayed. The
 * margins are read from JSON as an object or an array and checked once for the whole call. Inside
 * a single PDFium edit they are then turned to match each page's rotation and taken off the box
 * read from that page. The first page that fails ends the edit with its error.
 */
#include <cmath>

#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/page_box.h"
#include "pdf/pages/page_boxes.h"
#include "pdf/pages/page_list.h"

namespace {

// What must remain of a page in each direction after cropping.
constexpr float kMinCropSide = 18;

// NaN has to be refused here: every ordered comparison with it is false, so it would pass the size
// checks in crop_page. A negative margin would widen the box instead of cutting it.
bool is_valid_margin(float margin) { return std::isfinite(margin) && margin >= 0; }

// The displayed margins as amounts for the box's own edges.
PageBox box_margins(const Margins& m, int quarter_turns) {
  switch (quarter_turns) {
    // After one quarter turn the box's left edge is displayed at the top, so a top margin of 10 is
    // cut from the left edge.
    case 1: return {m.top, m.left, m.bottom, m.right};
    case 2: return {m.right, m.top, m.left, m.bottom};
    case 3: return {m.bottom, m.right, m.top, m.left};
    default: return {m.left, m.bottom, m.right, m.top};
  }
}

Status crop_page(const PdfiumApi& api, FPDF_DOCUMENT pdf, int index, const Margins& margins) {
  PdfiumPage page(api, api.FPDF_LoadPage(pdf, index));
  if (!page) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(index)));
  auto box = read_page_box(api, page.get());
  if (!box) return fail(std::move(box.error()));
  const PageBox cut = box_margins(margins, page_quarter_turns(api, page.get()));
  const float bottom = box->bottom + cut.bottom;
  const float top = box->top - cut.top;
  if (top - bottom < kMinCropSide) return fail(command_error("INVALID_MARGINS"));
  const float left = box->left + cut.left;
  const float right = box->right - cut.right;
  // A box 612 wide with side margins of 300 and 294 keeps 18 and passes. Margins that cross give a
  // negative width and fail here too.
  if (right - left < kMinCropSide) return fail(command_error("INVALID_MARGINS"));
  api.FPDFPage_SetCropBox(page.get(), std::min(left, right), std::min(bottom, top), std::max(left, right),
                          std::max(bottom, top));
  return {};
}

}  // namespace

std::expected<Margins, std::string> margins_from_json(const Json& value) {
  Margins margins;
  // The order matches kKeys and is also the order of the array form: [10, 20] sets top and right
  // and leaves bottom and left as Margins initializes them.
  float* fields[] = {&margins.top, &margins.right, &margins.bottom, &margins.left};
  static constexpr const char* kKeys[] = {"top", "right", "bottom", "left"};
  if (value.is_object()) {
    for (size_t i = 0; i < 4; ++i) {
      auto found = value.find(kKeys[i]);
      // A missing side keeps its initial value; keys other than the four are ignored.
      if (found == value.end()) continue;
      auto number = json_to<float>(*found);
      if (!number) return std::unexpected(number.error());
      *fields[i] = *number;
    }
    return margins;
  }
  if (value.is_array()) {
    if (value.size() > 4) return std::unexpected(invalid_value(value, "struct Margins with 4 elements"));
    for (size_t i = 0; i < value.size(); ++i) {
      auto number = json_to<float>(value[i]);
      if (!number) return std::unexpected(number.error());
      *fields[i] = *number;
    }
    return margins;
  }
  return std::unexpected(invalid_type(value, "struct Margins"));
}

Result<Json> crop_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, const Margins& margins) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  for (float margin : {margins.top, margins.right, margins.bottom, margins.left}) {
    if (!is_valid_margin(margin)) return fail(command_error("INVALID_MARGINS"));
  }
  return apply_pdfium_edit(engine, id, "crop_pages", [&](OpenDocument& document, const SharedBytes&) -> Status {
    for (uint32_t index : *list) {
      if (auto cropped = crop_page(document.pdf.api(), document.pdf.get(), static_cast<int>(index), margins);
          !cropped) {
        return cropped;
      }
    }
    return {};
  });
}
