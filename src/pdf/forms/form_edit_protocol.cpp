/*
 * Runs an object-level change as an edit of the document's bytes: the callback loads the snapshot,
 * applies the change and returns the saved result, or the first error, to apply_bytes_edit.
 */
#include "pdf/forms/form_edit_protocol.h"

#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_layer_call.h"

Result<Json> apply_form_edit(Engine& engine, DocumentId id, std::string label, FormChange change) {
  return apply_bytes_edit(
      engine, id, std::move(label),
      [change = std::move(change)](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        auto loaded = load_for_edit(snapshot, document.password);
        if (!loaded) return fail(std::move(loaded.error()));
        // A failed change returns before saving, so no half-changed bytes are handed back.
        if (auto changed = object_layer_call("PDF_EDIT_FAILED", [&] { return change(*loaded); }); !changed) {
          return fail(std::move(changed.error()));
        }
        return save_after_edit(std::move(*loaded));
      });
}
