#include "pdf/content/checked_change.h"

#include <algorithm>

#include "pdf/content/content_page.h"
#include "pdf/content/kept_resources.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"

Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check) {
  PageCensus before;
  return apply_bytes_edit(
      engine, id, std::move(label),
      [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        auto census = page_census(document.pdf.api(), document.pdf.get(), page);
        if (!census) return fail(std::move(census.error()));
        before = std::move(*census);
        auto copy = load_pdfium_document(engine, snapshot, document.password);
        if (!copy) return fail(std::move(copy.error()));
        if (auto added = add(*copy); !added) return fail(std::move(added.error()));
        auto bytes = document_bytes(*copy);
        if (!bytes) return fail(std::move(bytes.error()));
        return keep_page_resources(snapshot, *bytes, page, document.password);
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
