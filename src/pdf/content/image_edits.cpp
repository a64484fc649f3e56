// Adding an image file to a page and replacing an image object's picture.

#include "lib/rect.h"
#include "pdf/content/checked_change.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/image_placement.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/page_rewrite.h"
#include "pdf/content/xobject_use.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/images/image_object.h"
#include "pdf/images/loaded_image.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/stamp/resource_names.h"
#include "pdf/stamp/watermark_image.h"

namespace {

// Takes name out of the page's resource category for this page alone: the
// page gets resources of its own, a copy of those it held by reference or
// inherited, whose category is a copy without name; pages and forms that
// share the old dictionaries keep them as they were.
void remove_own_page_resource(QPDFObjectHandle page, const std::string& category, const std::string& name) {
  auto inherited = inherited_page_attribute(page, "/Resources");
  if (!inherited || !inherited->isDictionary()) return;
  QPDFObjectHandle entries = inherited->getKey(category);
  if (!entries.isDictionary() || !entries.hasKey(name)) return;
  QPDFObjectHandle own_entries = entries.shallowCopy();
  own_entries.removeKey(name);
  QPDFObjectHandle own_resources = inherited->shallowCopy();
  own_resources.replaceKey(category, own_entries);
  page.replaceKey("/Resources", own_resources);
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

  PageAddition add = [&](const PdfiumDocument& pdf, FPDF_PAGE loaded, const AffineMatrix& to_page) -> Status {
    const PdfiumApi& api = pdf.api();
    auto object = create_image_object(pdf, *image);
    if (!object) return fail(std::move(object.error()));
    const float x = target.x, y = target.y, w = target.w, h = target.h;
    transform_page_object(api, object->get(), view_box_matrix(to_page, {x, y + h}, {x + w, y + h}, {x, y}));
    api.FPDFPage_InsertObject(loaded, object->release());
    return {};
  };
  return apply_page_addition(engine, id, "add_image", page, std::move(add));
}

Result<Json> replace_image(Engine& engine, DocumentId id, uint32_t page, uint32_t index,
                           const std::filesystem::path& path) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  auto image = load_image_file(path);
  if (!image) return fail(std::move(image.error()));

  PageCensus before;
  return apply_bytes_edit(
      engine, id, "replace_image",
      [&](const OpenDocument& doc, const SharedBytes& snapshot) -> Result<SharedBytes> {
        const PdfiumApi& api = doc.pdf.api();
        Status is_image = [&]() -> Status {
          auto loaded = load_content_page(api, doc.pdf.get(), page);
          if (!loaded) return fail(std::move(loaded.error()));
          auto old = page_object_at(api, loaded->get(), index);
          if (!old) return fail(std::move(old.error()));
          if (api.FPDFPageObj_GetType(*old) != kFpdfPageObjImage) return fail(command_error("NOT_IMAGE"));
          // Only the drawing operation of the picture changes, so the texts
          // of the page's objects are not compared (as for a move).
          before = loaded_page_census(api, loaded->get(), CensusTexts::none());
          return {};
        }();
        if (!is_image) return fail(std::move(is_image.error()));

        return rewrite_page_objects(doc, snapshot, page, [&](ObjectDocument& objects,
                                                             QPDFObjectHandle page_object) -> Status {
          auto drawing = read_page_drawing(page_object, before);
          if (!drawing) return fail(std::move(drawing.error()));
          const std::vector<OperationView>& operations = drawing->operations;
          // The new picture is drawn by the old one's operation, through the
          // same matrix, clip and graphics state.
          const size_t drawn = drawing->objects[index].last;
          const std::string old_name = drawn_xobject_name(operations[drawn]);
          const std::string name = process_resource_namer().unique_name(
              "QvIm", [&](const std::string& candidate) { return page_resource_has(page_object, "/XObject", candidate); });
          const OperationsChange change{
              .first = drawn,
              .end = drawn + 1,
              .replacement = {ContentOperation{.op = "Do", .operands = {}, .text = "/" + name + " Do"}}};
          // The old picture goes from the page's resources once nothing else
          // on the page draws it, so that it is no longer written.
          const std::span<const OperationView> all(operations);
          if (!old_name.empty() && !draws_xobject(all.first(drawn), drawing->resources, old_name) &&
              !draws_xobject(all.subspan(drawn + 1), drawing->resources, old_name)) {
            remove_own_page_resource(page_object, "/XObject", old_name);
          }
          QPDFObjectHandle picture = watermark_image_xobject(objects.qpdf(), *image, 1.0f);
          if (auto set = set_page_resource(page_object, "/XObject", "/" + name, picture); !set) return set;
          return write_page_operations(page_object, operations, change);
        });
      },
      [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
        auto after = page_census(changed.api(), changed.get(), page, CensusTexts::none());
        if (!after) return fail(std::move(after.error()));
        return compared_with_page_before(before, unchanged, page, [&](const PageCensus& was) -> Status {
          if (index >= was.size() || after->size() != was.size()) {
            return fail(unsafe_edit_error("other objects would change"));
          }
          CensusEntry expected = was[index];
          expected.fill = (*after)[index].fill;
          if (!same_object(expected, (*after)[index])) return fail(unsafe_edit_error("the picture would move"));
          return check_untouched_objects(was, *after, index, 1);
        });
      });
}
