#pragma once
// Stepping through a document's history. Engine thread only.

#include "lib/command_error.h"
#include "pdf/engine/engine.h"

enum class HistoryDirection { undo, redo };

// Moves the document one step back (undo) or forward (redo): reopens the
// snapshot of the top entry of the source list and, only when that worked,
// moves the entry to the other list carrying the bytes of the state being
// left, makes its state current and marks the document changed.
// Returns false, changing nothing, when the source list is empty.
// Errors: "DOCUMENT_NOT_FOUND"; "PDFIUM_ERROR" when the current document
// cannot be saved to bytes; the reload's error when the snapshot cannot be
// reopened. On any error the document, its history and its revision are as
// they were.
Result<bool> undo_redo(Engine& engine, DocumentId id, HistoryDirection direction);
