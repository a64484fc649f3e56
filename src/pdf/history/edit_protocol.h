#pragma once
// The edit protocol: the one order in which every engine job that changes a
// document works, so that each change can be undone and a failed change never
// leaves the document in a state that no history entry describes.
//
//   1. Check what needs no document (argument values, non-empty lists) and
//      answer a failure at once.
//   2. Look the document up and check what needs it (page indices, ...),
//      again answering a failure at once. Both kinds of check happen BEFORE
//      calling the functions below, so that they change nothing, not even
//      the revision.
//   3. Call apply_pdfium_edit (changes made through PDFium on the open
//      document) or apply_bytes_edit (changes that produce new bytes, such as
//      the object-level rewrite) with the operation's undo label. Each one
//      takes the undo snapshot, runs the change, records the history entry,
//      marks the document changed and answers its DocumentState.
//
// All of this runs on the engine thread inside one engine job. The change
// callbacks run synchronously inside the call, so a caller that needs more
// than the DocumentState (a new object's id, a count) can write it into
// variables captured by reference and read them after a successful return.

#include <functional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// A change made through PDFium on document.pdf. snapshot holds the
// document's complete bytes from before the change (immutable; it may be
// loaded as a second PDFium document, for instance as the source of copied
// pages). Returning an error, or throwing, may leave document.pdf half
// changed: the protocol restores it.
using PdfiumChange = std::move_only_function<Status(OpenDocument& document, const SharedBytes& snapshot)>;

// Edit protocol for a change made through PDFium:
//   - get_document: "DOCUMENT_NOT_FOUND";
//   - snapshot = current_bytes (the bytes the document was loaded from while
//     nothing has changed it in memory since, else PDFium's save):
//     "PDFIUM_ERROR", nothing changed;
//   - change(document, snapshot);
//   - success: push_history(label, snapshot), mark_document_changed, and the
//     answer is document_state (the DocumentState JSON);
//   - failure (an error, or any exception, which becomes "INTERNAL" with the
//     exception's text): the snapshot is reopened with reload_document and put
//     in place of the changed document, no history entry is made, and the
//     answer is the change's error. The document is then exactly as before
//     the call: same content, revision, page sizes, history and caches (they
//     describe the snapshot's content). When the snapshot cannot be
//     reopened, the answer is the reload's error, the document stays as the
//     failed change left it and is marked changed (revision plus one, caches
//     dropped).
Result<Json> apply_pdfium_edit(Engine& engine, DocumentId id, std::string label, PdfiumChange change);

// A change that produces the document's new complete bytes from its current
// ones (snapshot) without touching document.pdf, such as the object-level
// rewrite round trip. The document is read-only here; its password is
// document.password.
using BytesChange =
    std::move_only_function<Result<SharedBytes>(const OpenDocument& document, const SharedBytes& snapshot)>;

// Edit protocol for a change that produces new bytes:
//   - get_document: "DOCUMENT_NOT_FOUND";
//   - snapshot = document_bytes (PDFium's save, which the object level
//     reads as PDFium shows the document): "PDFIUM_ERROR", nothing changed;
//   - rewritten = rewrite(document, snapshot): its error (an exception becomes
//     "INTERNAL"), nothing changed;
//   - then commit_bytes_edit(label, snapshot, rewritten).
// The open document is touched only after the rewritten bytes reopened, so
// a failure at any step leaves it, its history and its revision as they were.
// A rewrite that finds nothing to change gives back snapshot itself (the
// same shared bytes): the answer is then the document's state as it is, with
// no history entry, the same revision and nothing marked unsaved.
Result<Json> apply_bytes_edit(Engine& engine, DocumentId id, std::string label, BytesChange rewrite);

// A look at the change before it is kept: before is the snapshot and
// changed the new bytes, each opened afresh, within the same engine job; its
// error refuses the change. What the open document shows may not be
// enough to judge by: PDFium reads a document in a state that depends on
// what the engine did since the document was opened (its built-in stand-in
// for a font it cannot find takes the weight and width of the last glyph
// drawn, and a document measures a glyph when it first reads it), so that
// after a render an untouched object of the open document can show other
// bounds than the same object of a document opened now. Two documents read
// one after the other, with nothing drawn in between, differ only by the
// change (compared_with_page_before tries the open document first).
using ComparedCheck = std::move_only_function<Status(const PdfiumDocument& before, const PdfiumDocument& changed)>;

// The same, with the change checked before anything of the open document
// changes: a refusal leaves the document, its history and its revision as
// they were. The snapshot is current_bytes, which costs nothing where
// PDFium's save would read and write every object: the check compares the
// result with what the document shows, and a rewrite that needs PDFium's
// save (bytes repaired as they are read) takes it itself. Errors also:
// opening the snapshot ("PDFIUM_ERROR" and the other load errors).
Result<Json> apply_bytes_edit(Engine& engine, DocumentId id, std::string label, BytesChange rewrite,
                              ComparedCheck check);

// Installs bytes produced elsewhere as the document's new content: reopens
// changed with reload_document (the document's known passwords), and only
// when that worked puts it in place of the PDFium document, records
// push_history(label, snapshot) and calls mark_document_changed; answers
// document_state. snapshot must be the document's bytes from before the
// change. Background jobs call this from their final engine job, after
// checking themselves that the document's revision has not moved since they
// took the snapshot ("DOCUMENT_CHANGED").
// Errors: "DOCUMENT_NOT_FOUND", the reload's error, "INTERNAL"; on every
// error the document is as it was.
Result<Json> commit_bytes_edit(Engine& engine, DocumentId id, std::string label, SharedBytes snapshot,
                               SharedBytes changed);
