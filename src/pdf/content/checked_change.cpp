#include "pdf/content/checked_change.h"

#include <algorithm>

#include "pdf/content/content_page.h"
#include "pdf/content/kept_resources.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/objects/enclosed_content.h"

Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check) {
  PageCensus before;
  return apply_bytes_edit(
      engine, id, std::move(label),
      [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        auto census = page_census(document.pdf.api(), document.pdf.get(), page);
        if (!census) return fail(std::move(census.error()));
        before = std::move(*census);
        // PDFium draws the addition after the page's content, which must
        // give back every graphics state it saves for that to work.
        const SharedBytes base = enclose_unbalanced_page_content(snapshot, page, document.password);
        auto copy = load_pdfium_document(engine, base, document.password);
        if (!copy) return fail(std::move(copy.error()));
        if (auto added = add(*copy); !added) return fail(std::move(added.error()));
        auto bytes = document_bytes(*copy);
        if (!bytes) return fail(std::move(bytes.error()));
        return keep_page_resources(base, *bytes, page, document.password);
      },
      [&](const PdfiumDocument& changed) -> Status {
        const PdfiumApi& api = changed.api();
        auto loaded = load_content_page(api, changed.get(), page);
        if (!loaded) return fail(std::move(loaded.error()));
        // The new objects' texts are not read: nothing before compares
        // with them.
        const PageCensus after = loaded_page_census(api, loaded->get(), CensusTexts{0, before.size()});
        if (auto kept = check_untouched_objects(before, after, before.size(), 0); !kept) return kept;
        if (added_check) return added_check(api, loaded->get(), before.size(), after.size());
        return {};
      });
}
