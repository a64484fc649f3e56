#include "pdf/document/documents.h"
#include "pdf/pages/flat_page_tree.h"
#include "pdf/pages/page_copy.h"
#include "pdf/pages/page_edits.h"
#include "pdf/pages/page_list.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"
#include "pdf/rewrite/rewrite_round_trip.h"

// The copies are made at the object level within the document itself.
// (PDFium's page import, which copies from a second document, leaves the
// copies' "/Parent" entries of annotations and form fields pointing into
// that second document: they dangle once it is closed.)
Result<Json> duplicate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages) {
  auto list = validate_page_list(engine, id, pages);
  if (!list) return fail(std::move(list.error()));
  if (auto api = require_pdfium(engine); !api) return fail(std::move(api.error()));
  const uint32_t page_count = (*get_document(engine, id))->page_count();

  return apply_rewrite_edit(engine, id, "duplicate_pages", [&](ObjectDocument& objects) -> Status {
    QPDF& qpdf = objects.qpdf();
    if (auto checked = check_page_tree(qpdf, "PDF_REWRITE_FAILED"); !checked) return checked;
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      const std::vector<QPDFObjectHandle> originals = qpdf.getAllPages();
      if (auto same = check_same_page_count(originals.size(), page_count); !same) return same;
      std::vector<QPDFObjectHandle> sequence;
      sequence.reserve(originals.size() + list->size());
      auto next_copy = list->begin();
      for (uint32_t index = 0; index < originals.size(); ++index) {
        sequence.push_back(originals[index]);
        if (next_copy != list->end() && *next_copy == index) {
          sequence.push_back(copy_page(qpdf, originals[index]));
          ++next_copy;
        }
      }
      return write_flat_page_tree(qpdf, sequence);
    });
  });
}
