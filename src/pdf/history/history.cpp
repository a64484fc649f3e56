/*
 * Files the content before a change under the undo list, then trims that list from its old end.
 */
#include "pdf/history/history.h"

void push_history(History& history, std::string label, SharedBytes snapshot) {
  // The entry takes the id its snapshot belongs to, so this must come before current moves on.
  history.undo.push_back(HistoryEntry{std::move(label), std::move(snapshot), history.current});
  history.redo.clear();
  history.current = history.next++;

  size_t total = 0;
  for (const auto& entry : history.undo) total += entry.snapshot ? entry.snapshot->size() : 0;
  size_t drop = 0;
  // Entries are only counted here and erased together below: with 101 small entries and a limit of
  // 100, drop ends at 1.
  while (history.undo.size() - drop >= 2 &&
         (history.undo.size() - drop > history.max_entries || total > history.max_bytes)) {
    const auto& oldest = history.undo[drop];
    total -= oldest.snapshot ? oldest.snapshot->size() : 0;
    ++drop;
  }
  history.undo.erase(history.undo.begin(), history.undo.begin() + static_cast<ptrdiff_t>(drop));
}
