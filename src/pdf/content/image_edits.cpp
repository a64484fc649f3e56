// Adding an image file to a page and replacing an image object's picture.

#include "lib/rect.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/inline_images.h"
#include "pdf/content/image_placement.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "pdf/images/loaded_image.h"

namespace {

// Puts object on the page at index (on top when index is beyond the object
// count, or none) and writes the content; the page owns it from then on.
Status insert_page_object(const PdfiumApi& api, FPDF_PAGE page, PdfiumPageObject& object,
                          std::optional<uint32_t> index) {
  const int count = api.FPDFPage_CountObjects(page);
  if (index && count >= 0 && *index <= static_cast<uint32_t>(count)) {
    if (!api.FPDFPage_InsertObjectAtIndex(page, object.get(), *index)) {
      return fail(pdfium_step_error("insert the image object into the page"));
    }
  } else {
    api.FPDFPage_InsertObject(page, object.get());
  }
  object.release();
  return generate_page_content(api, page);
}

}  // namespace

Result<Json> add_image(Engine& engine, DocumentId id, uint32_t page, const std::filesystem::path& path,
                       const std::optional<InRect>& rect) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  // A picture of no size, or one drawn mirrored, is refused.
  if (rect && (!is_page_rect(*rect) || !(rect->w > 0) || !(rect->h > 0))) return fail(command_error("INVALID_RECT"));
  const PageSize size = (*document)->page_sizes[page];
  auto image = load_image_file(path);
  if (!image) return fail(std::move(image.error()));
  const InRect target = rect ? *rect : default_image_rect(size.width, size.height, image->width, image->height);

  return apply_pdfium_edit(engine, id, "add_image", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, page); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    Result<AffineMatrix> to_page = [&]() -> Result<AffineMatrix> {
      auto loaded = load_content_page(api, doc.pdf.get(), page);
      if (!loaded) return fail(std::move(loaded.error()));
      return view_to_page_matrix(api, loaded->get());
    }();
    if (!to_page) return fail(std::move(to_page.error()));
    auto object = create_image_object(doc.pdf, *image);
    if (!object) return fail(std::move(object.error()));
    const float x = target.x, y = target.y, w = target.w, h = target.h;
    transform_page_object(api, object->get(), view_box_matrix(*to_page, {x, y + h}, {x + w, y + h}, {x, y}));
    auto loaded = load_content_page(api, doc.pdf.get(), page);
    if (!loaded) return fail(std::move(loaded.error()));  // the object is destroyed with its owner
    return insert_page_object(api, loaded->get(), *object, std::nullopt);
  });
}

Result<Json> replace_image(Engine& engine, DocumentId id, uint32_t page, uint32_t index,
                           const std::filesystem::path& path) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  auto image = load_image_file(path);
  if (!image) return fail(std::move(image.error()));

  return apply_pdfium_edit(engine, id, "replace_image", [&](OpenDocument& doc, const SharedBytes& snapshot) -> Status {
    if (auto kept = keep_inline_images(engine, id, doc, snapshot, page); !kept) return kept;
    const PdfiumApi& api = doc.pdf.api();
    Result<AffineMatrix> placement = [&]() -> Result<AffineMatrix> {
      auto loaded = load_content_page(api, doc.pdf.get(), page);
      if (!loaded) return fail(std::move(loaded.error()));
      auto old = page_object_at(api, loaded->get(), index);
      if (!old) return fail(std::move(old.error()));
      if (api.FPDFPageObj_GetType(*old) != kFpdfPageObjImage) return fail(command_error("NOT_IMAGE"));
      return page_object_matrix(api, *old);
    }();
    if (!placement) return fail(std::move(placement.error()));
    auto object = create_image_object(doc.pdf, *image);
    if (!object) return fail(std::move(object.error()));
    transform_page_object(api, object->get(), *placement);

    auto loaded = load_content_page(api, doc.pdf.get(), page);
    if (!loaded) return fail(std::move(loaded.error()));
    FPDF_PAGEOBJECT old = page_object_at(api, loaded->get(), index).value_or(nullptr);
    if (!old || !api.FPDFPage_RemoveObject(loaded->get(), old)) {
      return fail(pdfium_step_error("remove the old image object"));
    }
    // Off the page now, destroyed after the content was written (once, with
    // the insertion).
    PdfiumPageObject removed(api, old);
    return insert_page_object(api, loaded->get(), *object, index);
  });
}
