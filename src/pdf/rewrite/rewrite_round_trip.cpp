#include "pdf/rewrite/rewrite_round_trip.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_layer_call.h"

Result<RewrittenDocument> rewrite_document(Engine& engine, DocumentId id,
                                           const std::function<Status(ObjectDocument&)>& edit) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  const std::optional<std::string> password = (*document)->password;
  auto snapshot = document_bytes((*document)->pdf);
  if (!snapshot) return fail(std::move(snapshot.error()));

  auto objects = load_for_rewrite(*snapshot, password);
  if (!objects) return fail(std::move(objects.error()));
  if (auto edited = object_layer_call("PDF_REWRITE_FAILED", [&] { return edit(*objects); }); !edited) {
    return fail(std::move(edited.error()));
  }
  auto rewritten = save_after_rewrite(*objects);
  if (!rewritten) return fail(std::move(rewritten.error()));
  auto pdf = load_pdfium_document(engine, std::move(*rewritten), password);
  if (!pdf) return fail(std::move(pdf.error()));
  return RewrittenDocument{std::move(*snapshot), std::move(*pdf)};
}
