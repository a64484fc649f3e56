/*
 * Ties two views of one document together: the page count comes from the open document, the
 * object-level page list is held to that count, and checked indices are then turned into page
 * objects.
 */
#include "pdf/stamp/stamp_pages.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/page_tree_check.h"

Result<uint32_t> open_page_count(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  return (*document)->page_count();
}

Result<std::vector<QPDFObjectHandle>> stamp_page_list(QPDF& qpdf, uint32_t expected) {
  std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  if (auto same = check_same_page_count(pages.size(), expected); !same) return fail(std::move(same.error()));
  return pages;
}

std::vector<QPDFObjectHandle> pages_at(const std::vector<QPDFObjectHandle>& pages,
                                       const std::vector<uint32_t>& indices) {
  std::vector<QPDFObjectHandle> chosen;
  chosen.reserve(indices.size());
  // Indices are not checked here; they must have passed select_stamp_pages with the size of this
  // same list.
  for (uint32_t index : indices) chosen.push_back(pages[index]);
  return chosen;
}
