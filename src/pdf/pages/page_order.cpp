/*
 * Reorders pages by checking that the order is a permutation and then rebuilding the page tree
 * from the same page objects. reorder_pages checks the order against the open document's page
 * count and returns early when nothing moves. Otherwise apply_page_order runs inside the rewrite
 * edit and compares the order with the number of pages qpdf finds.
 */
#include "pdf/pages/page_order.h"

#include "pdf/document/documents.h"
#include "pdf/pages/flat_page_tree.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/rewrite_round_trip.h"

Status check_page_order(const std::vector<uint32_t>& order, uint32_t page_count) {
  if (order.size() != page_count) return fail(command_error("INVALID_ORDER"));
  std::vector<bool> seen(page_count, false);
  for (uint32_t index : order) {
    // The lengths already match, so with no index out of range and none repeated, none can be
    // missing: for 3 pages, [2, 0, 2] fails at the second 2.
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
    std::vector<QPDFObjectHandle> reordered;
    reordered.reserve(order.size());
    // pages[index] is not bounds-checked; it relies on check_page_order having passed.
    for (uint32_t index : order) reordered.push_back(pages[index]);
    return write_flat_page_tree(qpdf, reordered);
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
