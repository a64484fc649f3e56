/*
 * Counts hidden information on a copy loaded from the document's bytes, or removes the chosen
 * categories through a rewrite edit; scan_hidden_info does both, told apart by count_only.
 */
#include "pdf/redact/sanitize.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/rewrite_round_trip.h"

Result<Json> hidden_info_report(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  auto bytes = document_bytes((*document)->pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  auto loaded = load_for_rewrite(*bytes, (*document)->password);
  if (!loaded) return fail(std::move(loaded.error()));
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<Json> {
    return hidden_info_json(scan_hidden_info(*loaded, SanitizeOptions{}, /*count_only=*/true));
  });
}

Result<Json> sanitize_document(Engine& engine, DocumentId id, const SanitizeOptions& options) {
  if (!options.any()) return fail(command_error("NOTHING_TO_REMOVE"));
  // Kept outside the lambda because the edit's callback can return only a Status. It is read after
  // the edit has succeeded, so the counts of a failed edit are never reported.
  HiddenInfo removed;
  auto state = apply_rewrite_edit(engine, id, "sanitize", [&](ObjectDocument& document) -> Status {
    removed = scan_hidden_info(document, options, /*count_only=*/false);
    return {};
  });
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["removed"] = hidden_info_json(removed);
  return answer;
}
