#include "pdf/content/checked_change.h"

#include "pdf/document/documents.h"

PdfiumChange checked_page_change(Engine& engine, uint32_t page, ChangePlace place, PdfiumChange change) {
  return [&engine, page, place = std::move(place), change = std::move(change)](
             OpenDocument& document, const SharedBytes& snapshot) mutable -> Status {
    auto before = page_census(document.pdf.api(), document.pdf.get(), page);
    if (!before) return fail(std::move(before.error()));
    if (auto changed = change(document, snapshot); !changed) return changed;
    auto bytes = document_bytes(document.pdf);
    if (!bytes) return fail(std::move(bytes.error()));
    auto reopened = load_pdfium_document(engine, *bytes, document.password);
    if (!reopened) return fail(std::move(reopened.error()));
    auto after = page_census(reopened->api(), reopened->get(), page);
    if (!after) return fail(std::move(after.error()));
    const ObjectListChange where = place(*before);
    return check_untouched_objects(*before, *after, where.changed_at, where.removed);
  };
}

ObjectListChange added_on_top(const PageCensus& before) { return {before.size(), 0}; }
