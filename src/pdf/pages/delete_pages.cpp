#include <set>

#include "pdf/document/documents.h"
#include "pdf/forms/annotation_disposal.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/pages/flat_page_tree.h"
#include "pdf/pages/page_destinations.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_list.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/rewrite/page_tree_check.h"
#include "pdf/rewrite/rewrite_round_trip.h"

namespace {

// Deletion through PDFium, for a document that PDFium opened and the object
// level cannot read (qpdf cannot decrypt it): its pages go, but what led to
// them or was placed on them stays.
Result<Json> delete_with_pdfium(Engine& engine, DocumentId id, const std::vector<uint32_t>& list) {
  return apply_pdfium_edit(
      engine, id, "delete_pages", [&](OpenDocument& document, const SharedBytes&) -> Status {
        const PdfiumApi& api = document.pdf.api();
        FPDF_DOCUMENT pdf = document.pdf.get();
        // Highest first, so that the indices still to be deleted do not move.
        for (auto index = list.rbegin(); index != list.rend(); ++index) {
          const int page_index = static_cast<int>(*index);
          PdfiumPage page(api, api.FPDF_LoadPage(pdf, page_index));
          const int count_before = api.FPDF_GetPageCount(pdf);
          if (page) api.FPDFPage_Delete(pdf, page_index);
          if (!page || api.FPDF_GetPageCount(pdf) != count_before - 1) {
            return fail(error_from_pdfium("PDFIUM_ERROR",
                                          "PDFium could not delete page " + std::to_string(page_index)));
          }
        }
        return {};
      });
}

// The annotations of the removed pages (and their pop-ups) that no
// remaining page shows.
std::set<QPDFObjGen> annotations_leaving(const std::vector<QPDFObjectHandle>& removed,
                                         const std::vector<QPDFObjectHandle>& kept) {
  std::set<QPDFObjGen> staying;
  for (QPDFObjectHandle page : kept) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      if (annotation.isIndirect()) staying.insert(annotation.getObjGen());
    }
  }
  std::set<QPDFObjGen> leaving;
  auto leave = [&](QPDFObjectHandle annotation) {
    if (annotation.isIndirect() && !staying.contains(annotation.getObjGen())) leaving.insert(annotation.getObjGen());
  };
  for (QPDFObjectHandle page : removed) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      leave(annotation);
      if (annotation.isDictionary()) leave(annotation.getKey("/Popup"));
    }
  }
  return leaving;
}

// Takes the listed pages (ascending) out of the page tree, which is written
// flat, with everything that only they held: their annotations and the
// widgets among them (a field left without widgets goes too), the
// destinations that led to them, and the page objects themselves, so that
// no reference to them remains and nothing of them is saved.
Status remove_pages(QPDF& qpdf, const std::vector<uint32_t>& list, uint32_t shown_pages) {
  const std::vector<QPDFObjectHandle> originals = qpdf.getAllPages();
  if (auto same = check_same_page_count(originals.size(), shown_pages); !same) return same;
  std::vector<QPDFObjectHandle> kept;
  std::vector<QPDFObjectHandle> removed;
  PageRemoval removal;
  auto next_removed = list.begin();
  for (uint32_t index = 0; index < originals.size(); ++index) {
    if (next_removed != list.end() && *next_removed == index) {
      removed.push_back(originals[index]);
      removal.new_index.emplace_back(std::nullopt);
      ++next_removed;
    } else {
      removal.new_index.emplace_back(static_cast<uint32_t>(kept.size()));
      kept.push_back(originals[index]);
    }
  }
  // A page object listed twice in the tree stays while one of its places does.
  for (QPDFObjectHandle page : removed) removal.removed.insert(page.getObjGen());
  for (QPDFObjectHandle page : kept) removal.removed.erase(page.getObjGen());

  if (auto written = write_flat_page_tree(qpdf, kept); !written) return written;
  drop_destinations_to_removed_pages(qpdf, removal);
  dispose_annotations(qpdf, annotations_leaving(removed, kept));
  for (const QPDFObjGen& page : removal.removed) qpdf.replaceObject(page, QPDFObjectHandle::newNull());
  return {};
}

}  // namespace

Result<Json> delete_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  const uint32_t page_count = (*get_document(engine, id))->page_count();
  if (list->size() >= page_count) return fail(command_error("CANNOT_DELETE_ALL_PAGES"));

  auto view = load_object_view(engine, id);
  if (!view) {
    if (view.error().code == "PDF_PARSE_FAILED") return delete_with_pdfium(engine, id, *list);
    return fail(std::move(view.error()));
  }
  // A damaged page tree is refused before anything is written.
  if (auto tree = check_page_tree((*view)->qpdf(), "PDFIUM_ERROR"); !tree) return fail(std::move(tree.error()));

  return apply_rewrite_edit(engine, id, "delete_pages", [&](ObjectDocument& objects) {
    return remove_pages(objects.qpdf(), *list, page_count);
  });
}
