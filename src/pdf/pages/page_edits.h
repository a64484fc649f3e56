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

// Removes the listed pages. Undo label "delete_pages".
// Errors: the page-list errors, "CANNOT_DELETE_ALL_PAGES" when every page is
// listed, "PDFIUM_ERROR".
Result<Json> delete_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages);

// Inserts a copy of each listed page right after it: A B C D with [3, 1]
// becomes A B B C D D. Undo label "duplicate_pages".
// Errors: the page-list errors, "PDFIUM_UNAVAILABLE", "PDFIUM_ERROR".
Result<Json> duplicate_pages(Engine& engine, DocumentId id, std::span<const uint32_t> pages);
