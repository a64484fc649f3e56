#include "pdf/pages/page_order.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

constexpr const char* kInheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

}  // namespace

Status check_page_order(const std::vector<uint32_t>& order, uint32_t page_count) {
  if (order.size() != page_count) return fail(command_error("INVALID_ORDER"));
  std::vector<bool> seen(page_count, false);
  for (uint32_t index : order) {
    if (index >= page_count || seen[index]) return fail(command_error("INVALID_ORDER"));
    seen[index] = true;
  }
  return {};
}

bool is_unchanged_order(const std::vector<uint32_t>& order) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] != i) return false;
  }
  return true;
}

Status apply_page_order(ObjectDocument& document, const std::vector<uint32_t>& order) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDF& qpdf = document.qpdf();
    const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
    if (pages.size() != order.size()) return fail(command_error("INVALID_ORDER"));

    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    if (!root.isIndirect() || !root.isDictionary()) {
      return fail(error_from_object_layer("PDF_REWRITE_FAILED",
                                          "the catalog's /Pages entry is not a reference to a dictionary"));
    }
    for (QPDFObjectHandle page : pages) {
      if (!page.isDictionary()) {
        return fail(error_from_object_layer("PDF_REWRITE_FAILED",
                                            "page object " + page.getObjGen().unparse(' ') + " is not a dictionary"));
      }
      for (const char* key : kInheritedKeys) {
        if (page.hasKey(key)) continue;
        if (auto value = inherited_page_attribute(page, key)) page.replaceKey(key, *value);
      }
      page.replaceKey("/Parent", root);
    }

    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (uint32_t index : order) kids.appendItem(pages[index]);
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(order.size())));
    root.removeKey("/Parent");
    qpdf.updateAllPagesCache();
    return {};
  });
}

Result<Json> reorder_pages(Engine& engine, DocumentId id, const std::vector<uint32_t>& order) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  if (auto checked = check_page_order(order, (*document)->page_count()); !checked) {
    return fail(std::move(checked.error()));
  }
  if (is_unchanged_order(order)) return document_state(engine, id);
  return apply_rewrite_edit(engine, id, "reorder_pages",
                            [&order](ObjectDocument& objects) { return apply_page_order(objects, order); });
}
