/*
 * Exchanges the open content with the top snapshot of one list and files the content being left on
 * the other. Both directions run the same code with the lists swapped. The current bytes are taken
 * and the snapshot reopened before either list changes.
 */
#include "pdf/history/undo_redo.h"

#include "pdf/document/documents.h"
#include "pdf/history/mark_document_changed.h"
#include "pdf/history/reload_document.h"

Result<bool> undo_redo(Engine& engine, DocumentId id, HistoryDirection direction) {
  auto found = get_document(engine, id);
  if (!found) return fail(std::move(found.error()));
  OpenDocument& document = **found;
  History& history = document.history;
  auto& source = direction == HistoryDirection::undo ? history.undo : history.redo;
  auto& target = direction == HistoryDirection::undo ? history.redo : history.undo;
  if (source.empty()) return false;

  auto leaving = current_bytes(document.pdf);
  if (!leaving) return fail(std::move(leaving.error()));

  // Reopen first: a snapshot that does not reopen leaves everything as it was.
  auto reloaded = reload_document(engine, id, source.back().snapshot);
  if (!reloaded) return fail(std::move(reloaded.error()));

  // Undoing from state 3 to 2 files the current bytes under 3 and makes 2 current. next stays as
  // it is, so a later change gets 4 and cannot be mistaken for a saved state 3.
  target.push_back(HistoryEntry{source.back().label, std::move(*leaving), history.current});
  history.current = source.back().state;
  source.pop_back();
  install_reloaded(document, std::move(*reloaded));
  if (auto marked = mark_document_changed(engine, id); !marked) return fail(std::move(marked.error()));
  return true;
}
