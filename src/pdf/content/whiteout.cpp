// Covering an area of the page with an opaque rectangle.

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/rect.h"
#include "pdf/content/checked_change.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/images/image_object.h"

namespace {

// The fill mode given to FPDFPath_SetDrawMode; the 0 passed beside it leaves the outline
// unstroked.
constexpr int kFillWinding = 2;

struct PageBox {
  float left = 0, bottom = 0, right = 0, top = 0;
};

// The page-space box around the view rectangle's corners (NaN passed over).
PageBox page_box_of(const AffineMatrix& to_page, const InRect& rect) {
  // All four corners are mapped because the matrix may turn or flip the page. With one that swaps
  // x and y, a rectangle at (10, 20), 30 wide and 5 high, becomes left 20, right 25, bottom 10,
  // top 40.
  const std::array<PointF, 4> corners = {
      apply_matrix(to_page, {rect.x, rect.y}), apply_matrix(to_page, {rect.x + rect.w, rect.y}),
      apply_matrix(to_page, {rect.x, rect.y + rect.h}), apply_matrix(to_page, {rect.x + rect.w, rect.y + rect.h})};
  // NaN means "no value yet": lower and upper replace it with the first coordinate they get, while
  // a NaN coordinate fails their comparison and leaves the edge as it was.
  PageBox box{NAN, NAN, NAN, NAN};
  auto lower = [](float a, float b) { return std::isnan(a) || b < a ? b : a; };
  auto upper = [](float a, float b) { return std::isnan(a) || b > a ? b : a; };
  for (const PointF& p : corners) {
    box.left = lower(box.left, p.x);
    box.right = upper(box.right, p.x);
    box.bottom = lower(box.bottom, p.y);
    box.top = upper(box.top, p.y);
  }
  return box;
}

Result<PdfiumPageObject> filled_rectangle(const PdfiumApi& api, const PageBox& box, const RgbaBytes& color) {
  PdfiumPageObject path(api, api.FPDFPageObj_CreateNewPath(box.left, box.bottom));
  if (!path.get()) return fail(pdfium_step_error("create a path object"));
  // The chain stops at the first call that fails. The alpha is fixed at 255, so one given in the
  // colour text has no effect and the rectangle stays opaque.
  const bool built = api.FPDFPath_MoveTo(path.get(), box.left, box.bottom) &&
                     api.FPDFPageObj_SetFillColor(path.get(), color.r, color.g, color.b, 255) &&
                     api.FPDFPath_SetDrawMode(path.get(), kFillWinding, 0) &&
                     api.FPDFPath_LineTo(path.get(), box.left, box.top) &&
                     api.FPDFPath_LineTo(path.get(), box.right, box.top) &&
                     api.FPDFPath_LineTo(path.get(), box.right, box.bottom) && api.FPDFPath_Close(path.get());
  if (!built) return fail(pdfium_step_error("draw the whiteout rectangle"));
  return path;
}

}  // namespace

Result<Json> whiteout(Engine& engine, DocumentId id, uint32_t page, const InRect& rect,
                      const std::optional<std::string>& color_text) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  // Sides of exactly 0.5 are refused. The negated comparisons also refuse a NaN side, which "<=
  // 0.5f" would let through.
  if (!is_page_rect(rect) || !(rect.w > 0.5f) || !(rect.h > 0.5f)) return fail(command_error("INVALID_RECT"));
  auto color = parse_color_rgba(color_text.value_or("#ffffff"));
  if (!color) return fail(std::move(color.error()));

  // rect and color are captured by reference, so this may run only while whiteout has not
  // returned.
  PageAddition add = [&](const PdfiumDocument& pdf, FPDF_PAGE loaded, const AffineMatrix& to_page) -> Status {
    auto path = filled_rectangle(pdf.api(), page_box_of(to_page, rect), *color);
    if (!path) return fail(std::move(path.error()));
    // The page owns the object once it is inserted, so the wrapper has to let go of it here.
    pdf.api().FPDFPage_InsertObject(loaded, path->release());
    return {};
  };
  return apply_page_addition(engine, id, "whiteout", page, std::move(add));
}
