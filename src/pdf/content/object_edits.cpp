// Moving, resizing and deleting one page object of any type.

#include "lib/rect.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/inline_images.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/object_moves.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"

Result<Json> move_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const InRect& rect) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));
  if (!is_page_rect(rect) || !(rect.w > 0.5f) || !(rect.h > 0.5f)) return fail(command_error("INVALID_RECT"));

  return apply_pdfium_edit(engine, id, "move_object", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, page); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    auto loaded = load_content_page(api, doc.pdf.get(), page);
    if (!loaded) return fail(std::move(loaded.error()));
    const PageMatrix view = page_view_matrix(api, loaded->get());
    if (auto to_page = invert_matrix(as_affine(view)); !to_page) return fail(std::move(to_page.error()));
    auto object = page_object_at(api, loaded->get(), index);
    if (!object) return fail(std::move(object.error()));
    auto bounds = page_object_view_bounds(api, *object, view);
    if (!bounds) return fail(std::move(bounds.error()));
    const bool is_text = api.FPDFPageObj_GetType(*object) == kFpdfPageObjText;
    auto transform = move_transform(as_affine(view), *bounds, rect, is_text);
    if (!transform) return fail(std::move(transform.error()));
    transform_page_object(api, *object, *transform);
    return generate_page_content(api, loaded->get());
  });
}

Result<Json> delete_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  return apply_pdfium_edit(engine, id, "delete_object", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, page); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    auto loaded = load_content_page(api, doc.pdf.get(), page);
    if (!loaded) return fail(std::move(loaded.error()));
    auto object = page_object_at(api, loaded->get(), index);
    if (!object) return fail(std::move(object.error()));
    if (!api.FPDFPage_RemoveObject(loaded->get(), *object)) return fail(pdfium_step_error("remove the page object"));
    PdfiumPageObject removed(api, *object);  // no longer on the page: destroyed after the content is written
    return generate_page_content(api, loaded->get());
  });
}
