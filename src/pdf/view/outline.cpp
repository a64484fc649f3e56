/*
 * Reads a document's bookmarks into a tree of OutlineItem values and turns that tree into nested
 * JSON. read_outline starts at the first top-level bookmark with a full budget; walk_outline loops
 * over siblings and recurses into children, and outline_json mirrors the finished tree. The budget
 * is one counter shared by reference across the whole recursion.
 */
#include "pdf/view/outline.h"

#include "lib/unicode_text.h"
#include "pdf/document/documents.h"
#include "pdf/view/destinations.h"

namespace {

std::string bookmark_title(const PdfiumApi& api, FPDF_BOOKMARK bookmark) {
  // The first call only measures, in bytes; a second call that reports another length is treated
  // as no title.
  const unsigned long length = api.FPDFBookmark_GetTitle(bookmark, nullptr, 0);
  if (length == 0) return "";
  std::vector<uint8_t> buffer(length);
  if (api.FPDFBookmark_GetTitle(bookmark, buffer.data(), length) != length) return "";
  auto text = utf16le_to_utf8(buffer);
  return text ? trim_white_space(*text) : "";
}

}  // namespace

std::vector<OutlineItem> walk_outline(const PdfiumDocument& pdf, FPDF_BOOKMARK first, int depth,
                                      uint32_t& budget) {
  const PdfiumApi& api = pdf.api();
  std::vector<OutlineItem> items;
  for (FPDF_BOOKMARK bookmark = first; bookmark;
       bookmark = api.FPDFBookmark_GetNextSibling(pdf.get(), bookmark)) {
    if (budget == 0) break;
    --budget;
    OutlineItem item;
    // A node at depth 32 is still listed, but its children are not asked for.
    if (depth < kOutlineMaxDepth) {
      // Children spend the budget before the next sibling does, so one huge early branch can leave
      // later siblings out.
      item.children =
          walk_outline(pdf, api.FPDFBookmark_GetFirstChild(pdf.get(), bookmark), depth + 1, budget);
    }
    item.title = bookmark_title(api, bookmark);
    item.page = target_page(pdf, api.FPDFBookmark_GetDest(pdf.get(), bookmark),
                            api.FPDFBookmark_GetAction(bookmark));
    items.push_back(std::move(item));
  }
  return items;
}

Json outline_json(const std::vector<OutlineItem>& items) {
  Json list = Json::array();
  for (const OutlineItem& item : items) {
    Json node = Json::object();
    node["title"] = item.title;
    node["page"] = item.page ? Json(*item.page) : Json(nullptr);
    node["children"] = outline_json(item.children);
    list.push_back(std::move(node));
  }
  return list;
}

Result<Json> read_outline(Engine& engine, DocumentId id) {
  auto found = get_document(engine, id);
  if (!found) return fail(std::move(found.error()));
  const PdfiumDocument& pdf = (*found)->pdf;
  uint32_t budget = kOutlineNodeBudget;
  // A null parent asks PDFium for the first top-level bookmark.
  FPDF_BOOKMARK first = pdf.api().FPDFBookmark_GetFirstChild(pdf.get(), nullptr);
  return outline_json(walk_outline(pdf, first, 0, budget));
}
