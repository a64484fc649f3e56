/*
 * Runs one annotation change as a load, change and save inside apply_bytes_edit, and marks the
 * document changed if that fails midway.
 */
#include "pdf/annotate/annotation_edit_protocol.h"

#include "pdf/history/edit_protocol.h"
#include "pdf/history/mark_document_changed.h"
#include "pdf/rewrite/object_layer_call.h"

Result<Json> apply_annotation_edit(Engine& engine, DocumentId id, std::string label, AnnotationChange change) {
  // Set by the callback, which tells a failure before the snapshot from one after it; only the
  // latter marks the document.
  bool snapshot_taken = false;
  auto answer = apply_bytes_edit(
      engine, id, std::move(label),
      [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        snapshot_taken = true;
        auto loaded = load_for_edit(snapshot, document.password);
        if (!loaded) return fail(std::move(loaded.error()));
        if (auto changed = object_layer_call("PDF_EDIT_FAILED", [&] { return change(*loaded); }); !changed) {
          return fail(std::move(changed.error()));
        }
        return save_after_edit(std::move(*loaded));
      });
  if (!answer && snapshot_taken) {
    // If marking fails too, its error is returned in place of the edit's own.
    if (auto marked = mark_document_changed(engine, id); !marked) return fail(std::move(marked.error()));
  }
  return answer;
}
