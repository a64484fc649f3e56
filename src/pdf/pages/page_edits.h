#pragma once
// Rotating, deleting and duplicating pages through PDFium. Each runs on the
// engine thread as one edit (see pdf/history/edit_protocol.h) and answers the
// document's DocumentState. pages is a page list as the command received it
// (any order, repeats allowed; see validate_page_list).

#include <cstdint>
#include <span>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// Turns each listed page by degrees (a multiple of 90, negative allowed) on
// top of its current rotation. Undo label "rotate_pages".
// Errors: "INVALID_ROTATION" (checked first), the page-list errors,
// "PDFIUM_ERROR".
Result<Json> rotate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages, int32_t degrees);

// Removes the listed pages at the object level, the page tree written flat,
// with what only they held: their annotations (a form field whose widgets
// were all on them goes too, value and all; one with widgets elsewhere
// keeps those), and every destination that led to them (links on the other
// pages are removed, outline entries lose their target, named destinations
// and an opening action to them go; destinations given by page number are
// renumbered). A document the object level cannot read is changed through
// PDFium instead, which removes the pages alone. Undo label "delete_pages".
// Errors: the page-list errors, "CANNOT_DELETE_ALL_PAGES" when every page is
// listed, "PDFIUM_ERROR" (no snapshot; or, with the document untouched, a
// damaged page tree that check_page_tree refuses), "PDF_REWRITE_FAILED"
// (another page count at the object level than in PDFium, a document the
// object level cannot write), PDFium's open errors for the rewritten bytes,
// "DOCUMENT_NOT_FOUND". Every failure leaves the document as it was.
Result<Json> delete_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages);

// Inserts a copy of each listed page right after it: A B C D with [3, 1]
// becomes A B B C D D. The copies are made at the object level (see
// copy_page: own content streams and annotations, widgets joining their
// fields) and the page tree is written flat. Undo label "duplicate_pages".
// Errors: the page-list errors, "PDFIUM_UNAVAILABLE", "PDFIUM_ERROR" (no
// snapshot), "PDF_REWRITE_FAILED" (a damaged page tree that check_page_tree
// refuses, another page count at the object level than in PDFium, a
// document the object level cannot read or write), PDFium's open errors for
// the rewritten bytes. Every failure leaves the document as it was.
Result<Json> duplicate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages);
