/*
 * Adds a turn to the current rotation of each listed page through PDFium, as one edit. The list is
 * validated and stripped of repeats before the edit starts, so a page named twice still turns
 * once.
 */
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_list.h"

namespace {

// The page's new rotation in quarter turns: its current one plus degrees,
// taken into 0..359 (the sum is formed in 64 bits, so no accepted value
// overflows).
int quarter_turns_after(int current_quarter_turns, int32_t degrees) {
  // A reading outside 0..3 counts as no rotation, so the turn then starts from zero.
  if (current_quarter_turns < 0 || current_quarter_turns > 3) current_quarter_turns = 0;
  // % keeps the sign of the left operand, hence the correction below: 0 quarter turns and -90 give
  // -90, then 270, so 3; 3 quarter turns and 180 give 450, then 90, so 1.
  int64_t turned = (int64_t{current_quarter_turns} * 90 + degrees) % 360;
  if (turned < 0) turned += 360;
  return static_cast<int>(turned / 90);
}

}  // namespace

Result<Json> rotate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, int32_t degrees) {
  if (degrees % 90 != 0) return fail(command_error("INVALID_ROTATION"));
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));

  return apply_pdfium_edit(
      engine, id, "rotate_pages", [&](OpenDocument& document, const SharedBytes&) -> Status {
        const PdfiumApi& api = document.pdf.api();
        for (uint32_t index : *list) {
          PdfiumPage page(api, api.FPDF_LoadPage(document.pdf.get(), static_cast<int>(index)));
          if (!page) {
            return fail(
                error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(index)));
          }
          api.FPDFPage_SetRotation(page.get(),
                                   quarter_turns_after(api.FPDFPage_GetRotation(page.get()), degrees));
        }
        return {};
      });
}
