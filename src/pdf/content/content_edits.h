#pragma once
// The content edits of one page: each runs on the engine thread as one
// engine job and one undo step (pdf/history/edit_protocol.h). Checks that
// need no snapshot (document, page, argument values, image files) come
// first and change nothing. An edit changes only what it was asked to: the
// changed page is compared with the old one object by object before it is
// kept, and an edit that would change anything else is refused with
// "CONTENT_EDIT_UNSAFE", leaving the document exactly as it was (no history
// entry, same revision). Each answers the DocumentState
// ("pdf_content_edit_text" wraps it with the method used). An edit that
// would change nothing (the same text, size within 0.1 % and colour; a move
// into the place where the object is) answers the state as it is, with no
// undo step and no new revision.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/content/content_inputs.h"
#include "pdf/engine/engine.h"

// New text at a point of the displayed page, one line per line of the text,
// upright as displayed, on top of the page's objects. Undo label "add_text".
// Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "EMPTY_TEXT",
// "INVALID_RECT" (x or y not finite or beyond kMaxPageCoordinate),
// "INVALID_COLOR" (all before the snapshot), then "PDFIUM_ERROR",
// "INVALID_TRANSFORM", "FONT_UNAVAILABLE", "FONT_MISSING_GLYPHS",
// "PAGE_CONTENT_UNFINISHED" (the page's content ends inside an inline image
// without "EI", or another element that never closes, which would take in
// the new text), "CONTENT_EDIT_UNSAFE".
Result<Json> add_text(Engine& engine, DocumentId id, uint32_t page, const NewText& text);

// Changes one text object's text, colour and size: its operation in the
// page content makes way for the new text, drawn from the same position,
// orientation and size and taking the old object's place in the object
// order: in the object's own font when the new text reads back in it
// (method "inPlace"), else in embedded system fonts of a similar family
// (serif, fixed pitch or sans, bold and italic, from the old font's name and
// flags; "replaced"), narrowed where it would run into the next text on its
// line.
// Answers {state, method}.
// Undo label "edit_text". Errors: "DOCUMENT_NOT_FOUND",
// "PAGE_OUT_OF_RANGE", then "OBJECT_NOT_FOUND", "NOT_TEXT", "EMPTY_TEXT",
// "INVALID_COLOR", the font errors, "PDF_REWRITE_FAILED" and
// "CONTENT_EDIT_UNSAFE" (the page cannot be changed without changing other
// content). Every failure leaves the document as it was.
Result<Json> edit_text(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const TextChange& change);

// Moves and scales any object so that its displayed bounds fill rect (text
// keeps its proportions): its operations in the page content are drawn
// through a matrix, nothing else changes. Undo label "move_object". Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "INVALID_RECT" (w or h not
// above 0.5, or a number beyond any page), then "INVALID_TRANSFORM",
// "OBJECT_NOT_FOUND", "PDFIUM_ERROR", "INVALID_RECT" (the object's bounds
// have no width or height), "PDF_REWRITE_FAILED", "CONTENT_EDIT_UNSAFE".
// Every failure leaves the document as it was.
Result<Json> move_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const InRect& rect);

// Removes any object from the page by taking its operations out of the
// page content (a path that clips keeps its clip; text after a deleted text
// keeps its place). Undo label "delete_object". Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", then "OBJECT_NOT_FOUND",
// "PDFIUM_ERROR", "PDF_REWRITE_FAILED", "CONTENT_EDIT_UNSAFE". Every failure
// leaves the document as it was.
Result<Json> delete_object(Engine& engine, DocumentId id, uint32_t page, uint32_t index);

// A PNG or JPEG file drawn into rect, or without one centred at a default
// size, over everything on the page. Undo label "add_image". Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "INVALID_RECT" (w or h not
// above 0, or a number beyond any page), the image file's errors, then
// "INVALID_TRANSFORM", "PDFIUM_ERROR", "PAGE_CONTENT_UNFINISHED" (as for
// add_text), "CONTENT_EDIT_UNSAFE".
Result<Json> add_image(Engine& engine, DocumentId id, uint32_t page, const std::filesystem::path& path,
                       const std::optional<InRect>& rect);

// Replaces an image object's picture: the operation that drew it draws a
// new image XObject instead, through the same matrix, clip and graphics
// state, at the same index. Undo label "replace_image". Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", the image file's errors, then
// "OBJECT_NOT_FOUND", "NOT_IMAGE", "PDFIUM_ERROR", "PDF_REWRITE_FAILED",
// "CONTENT_EDIT_UNSAFE". Every failure leaves the document as it was.
Result<Json> replace_image(Engine& engine, DocumentId id, uint32_t page, uint32_t index,
                           const std::filesystem::path& path);

// An opaque filled rectangle (white by default) over everything on the page;
// what it covers stays in the content. Undo label "whiteout". Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "INVALID_RECT" (w or h not
// above 0.5, or a number beyond any page), "INVALID_COLOR", then
// "INVALID_TRANSFORM", "PDFIUM_ERROR", "PAGE_CONTENT_UNFINISHED" (as for
// add_text), "CONTENT_EDIT_UNSAFE".
Result<Json> whiteout(Engine& engine, DocumentId id, uint32_t page, const InRect& rect,
                      const std::optional<std::string>& color);

// A Link annotation to an address or to a page, written at the object level
// (other annotations keep their object numbers). Undo label "add_link".
// Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "INVALID_LINK",
// "INVALID_URI", "INVALID_RECT" (no width or height, or a number beyond
// any page), then "PDFIUM_ERROR", "PDF_REWRITE_FAILED" and PDFium's open
// errors; every failure leaves the document as it was.
Result<Json> add_link(Engine& engine, DocumentId id, uint32_t page, const NewLink& link);
