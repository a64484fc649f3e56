/*
 * Runs an object-level edit from bytes to bytes, stopping at the first step that fails. The edit
 * protocol calls this pass back with the snapshot and the open document, whose password it needs.
 */
#include "pdf/rewrite/rewrite_round_trip.h"

#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_layer_call.h"

Result<SharedBytes> rewrite_bytes(const SharedBytes& bytes, const std::optional<std::string>& password,
                                  const ObjectEdit& edit) {
  auto document = load_for_rewrite(bytes, password);
  if (!document) return fail(std::move(document.error()));
  if (auto edited = object_layer_call("PDF_REWRITE_FAILED", [&] { return edit(*document); }); !edited) {
    return fail(std::move(edited.error()));
  }
  return save_after_rewrite(*document);
}

Result<Json> apply_rewrite_edit(Engine& engine, DocumentId id, std::string label, ObjectEdit edit) {
  // The callback owns the edit by move, and leaves the snapshot itself unchanged.
  return apply_bytes_edit(engine, id, std::move(label),
                          [edit = std::move(edit)](const OpenDocument& document, const SharedBytes& snapshot) {
                            return rewrite_bytes(snapshot, document.password, edit);
                          });
}
