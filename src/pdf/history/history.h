#pragma once
// A document's undo and redo history of whole-document snapshots. State ids
// name versions of the content: every change gets a fresh id, undo and redo
// move `current` to the id they restore, and the document is dirty when the
// saved state is absent or differs from the current one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/bytes.h"

struct HistoryEntry {
  std::string label;
  SharedBytes snapshot;
  uint64_t state = 0;
};

struct History {
  static constexpr size_t kMaxEntries = 100;
  static constexpr size_t kMaxBytes = 536'870'912;

  std::optional<uint64_t> saved = 0;
  std::vector<HistoryEntry> undo;
  std::vector<HistoryEntry> redo;
  uint64_t current = 0;
  uint64_t next = 1;
  size_t max_entries = kMaxEntries;
  size_t max_bytes = kMaxBytes;

  bool dirty() const { return !saved || *saved != current; }
  const std::string* undo_label() const { return undo.empty() ? nullptr : &undo.back().label; }
  const std::string* redo_label() const { return redo.empty() ? nullptr : &redo.back().label; }
};

// Records a finished change whose previous content is snapshot: clears the
// redo list, gives the document a fresh state id and trims the oldest entries
// beyond the entry and byte limits (the newest entry always stays).
void push_history(History& history, std::string label, SharedBytes snapshot);
