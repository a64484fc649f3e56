#include "pdf/history/edit_protocol.h"

#include "lib/guarded.h"
#include "pdf/document/documents.h"
#include "pdf/history/history.h"
#include "pdf/history/mark_document_changed.h"
#include "pdf/history/reload_document.h"

namespace {

// Puts the snapshot back after a failed PDFium change and answers the
// change's error, or the error that prevented the restore. The content is
// then what it was before the change, so the revision, the page sizes and
// the caches keyed by the revision stay valid and are kept. Only when the
// snapshot does not reopen (the document keeps what the failed change left)
// is the document marked changed.
Result<Json> restore_snapshot(Engine& engine, DocumentId id, const SharedBytes& snapshot,
                              CommandError change_error) {
  return guarded([&]() -> Result<Json> {
    auto reloaded = reload_document(engine, id, snapshot);
    if (!reloaded) {
      (void)mark_document_changed(engine, id);
      return fail(std::move(reloaded.error()));
    }
    auto document = get_document(engine, id);
    if (!document) return fail(std::move(document.error()));
    install_reloaded(**document, std::move(*reloaded));
    return fail(std::move(change_error));
  });
}

// The end of every successful change: the new state.
Result<Json> finish_change(Engine& engine, DocumentId id) {
  if (auto marked = mark_document_changed(engine, id); !marked) return fail(std::move(marked.error()));
  return document_state(engine, id);
}

// Reopens the changed bytes, checks them against the snapshot opened afresh
// and only then puts them in place with the history entry.
Result<Json> commit_checked_bytes(Engine& engine, DocumentId id, std::string label, SharedBytes snapshot,
                                  SharedBytes changed, ComparedCheck check) {
  return guarded([&]() -> Result<Json> {
    auto reloaded = reload_document(engine, id, changed);
    if (!reloaded) return fail(std::move(reloaded.error()));
    auto document = get_document(engine, id);
    if (!document) return fail(std::move(document.error()));
    if (check) {
      auto before = load_pdfium_document(engine, snapshot, (*document)->password);
      if (!before) return fail(std::move(before.error()));
      if (auto checked = check(*before, reloaded->pdf); !checked) return fail(std::move(checked.error()));
    }
    // Recorded before the install: if recording throws, nothing has changed.
    push_history((*document)->history, std::move(label), std::move(snapshot));
    install_reloaded(**document, std::move(*reloaded));
    return finish_change(engine, id);
  });
}

}  // namespace

Result<Json> apply_pdfium_edit(Engine& engine, DocumentId id, std::string label, PdfiumChange change) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  OpenDocument& target = **document;
  auto snapshot = guarded([&] { return current_bytes(target.pdf); });
  if (!snapshot) return fail(std::move(snapshot.error()));
  target.pdf.mark_changed_in_memory();

  // The history entry is part of the change: if recording it fails, the
  // change is rolled back like any other failure.
  Status changed = guarded([&]() -> Status {
    if (auto outcome = change(target, *snapshot); !outcome) return outcome;
    push_history(target.history, std::move(label), *snapshot);
    return {};
  });
  if (!changed) return restore_snapshot(engine, id, *snapshot, std::move(changed.error()));
  return guarded([&] { return finish_change(engine, id); });
}

Result<Json> apply_bytes_edit(Engine& engine, DocumentId id, std::string label, BytesChange rewrite) {
  return apply_bytes_edit(engine, id, std::move(label), std::move(rewrite), nullptr);
}

Result<Json> apply_bytes_edit(Engine& engine, DocumentId id, std::string label, BytesChange rewrite,
                              ComparedCheck check) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  const OpenDocument& source = **document;
  // A checked change compares its result with the document as PDFium shows
  // it, so it may read the bytes the document was loaded from.
  auto snapshot = guarded([&] { return check ? current_bytes(source.pdf) : document_bytes(source.pdf); });
  if (!snapshot) return fail(std::move(snapshot.error()));
  auto rewritten = guarded([&] { return rewrite(source, *snapshot); });
  if (!rewritten) return fail(std::move(rewritten.error()));
  if (*rewritten == *snapshot) return guarded([&] { return document_state(engine, id); });
  return commit_checked_bytes(engine, id, std::move(label), std::move(*snapshot), std::move(*rewritten),
                              std::move(check));
}

Result<Json> commit_bytes_edit(Engine& engine, DocumentId id, std::string label, SharedBytes snapshot,
                               SharedBytes changed) {
  return commit_checked_bytes(engine, id, std::move(label), std::move(snapshot), std::move(changed), nullptr);
}
