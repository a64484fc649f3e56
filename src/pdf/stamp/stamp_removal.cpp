// Listing the stamp kinds of a document and taking stamps off.

#include <algorithm>
#include <set>

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "pdf/stamp/stamp_edits.h"
#include "pdf/stamp/stamp_streams.h"

// Reads a separate object-level load of the document's bytes and saves nothing back, so listing
// makes no edit.
Result<Json> list_stamps(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  auto bytes = document_bytes((*document)->pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  auto objects = load_for_rewrite(*bytes, (*document)->password);
  if (!objects) return fail(std::move(objects.error()));

  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<Json> {
    QPDF& qpdf = objects->qpdf();
    // The set drops repeats across pages and iterates in enum order, which is the listing order: a
    // Bates stamp met before a header is still listed after it.
    std::set<StampKind> present;
    for (const QPDFObjectHandle& page : qpdf.getAllPages()) {
      auto ids = page_content_ids(page);
      if (!ids) return fail(std::move(ids.error()));
      for (const QPDFObjGen& content : *ids) {
        if (auto kind = stamp_kind_of_stream(qpdf, content)) present.insert(*kind);
      }
    }
    Json kinds = Json::array();
    for (StampKind kind : present) kinds.push_back(stamp_kind_json_name(kind));
    return kinds;
  });
}

Result<Json> remove_stamps(Engine& engine, DocumentId id, std::vector<StampKind> kinds) {
  if (kinds.empty()) kinds.assign(kAllStampKinds.begin(), kAllStampKinds.end());
  return apply_rewrite_edit(engine, id, "remove_stamps", [&](ObjectDocument& document) -> Status {
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      QPDF& qpdf = document.qpdf();
      size_t total = 0;
      for (const QPDFObjectHandle& page : qpdf.getAllPages()) {
        auto ids = page_content_ids(page);
        if (!ids) return fail(std::move(ids.error()));
        // Counted before arranging, since arrange_page_stamps reports only success or failure and
        // not how many streams it dropped.
        const auto count = std::ranges::count_if(*ids, [&](const QPDFObjGen& content) {
          auto kind = stamp_kind_of_stream(qpdf, content);
          return kind && std::ranges::find(kinds, *kind) != kinds.end();
        });
        // A page without a matching stamp keeps its "/Contents" as it is; arranging it would
        // rebuild the list and replace its wrappers for nothing.
        if (count == 0) continue;
        if (auto arranged = arrange_page_stamps(qpdf, page, {}, kinds); !arranged) return arranged;
        total += static_cast<size_t>(count);
      }
      // Decided only after all pages were visited, because one matching stamp anywhere makes the
      // edit worthwhile. Failing here keeps a removal that changed nothing from counting as a
      // successful edit.
      if (total == 0) return fail(command_error("NOTHING_TO_REMOVE"));
      // What nothing reaches any more (the streams taken off, wrappers and
      // backgrounds replaced earlier) is dropped by the save.
      return {};
    });
  });
}
