#pragma once
// Additions made through PDFium's page objects (text, an image, a
// whiteout), checked before they are kept. The addition is made on the page
// loaded once, which is then written, and the result is reopened: the
// objects the page had must read back as they were (check_untouched_objects),
// with the new ones on top, each of the kind that was added. Only then does
// it take the open document's place, with its history entry: a refused or
// failed addition leaves the document, its history and its revision as they
// were.
//
// Where it can, the addition is made on the page document (page_document.h:
// the page and what draws it, nothing else of the document) and carried
// into the snapshot as an update of its bytes (carried_addition.h), so that
// it costs what the page costs however many annotations or structure
// elements the document holds. Otherwise (an encrypted document, bytes the
// reader repairs, a page whose content does not give back every graphics
// state it saves, which is enclosed first: enclose_unbalanced_page_content)
// it is made on a copy of the whole document, PDFium's save of the open one,
// and the page's resource entries PDFium dropped while writing the page are
// put back (keep_page_resources).
//
// The page is parsed twice (where the addition is made, and the result),
// and never read as text as a whole while the object level shows that its
// content streams and resources are kept as they were (then the texts of
// its objects cannot change; otherwise, and for an enclosed content, they
// are compared with the snapshot's as well).
// Engine thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/content/page_census.h"
#include "pdf/engine/engine.h"
#include "pdf/objects/matrix.h"

// Puts the new objects on top of page, the loaded page of copy (a document
// of its own, not the open one); to_page maps view space to the page's
// space. The caller writes the page's content and closes it.
using PageAddition =
    std::move_only_function<Status(const PdfiumDocument& copy, FPDF_PAGE page, const AffineMatrix& to_page)>;

// A look at the added objects [first, end) of the reopened, loaded page;
// its error refuses the addition.
using AddedCheck = std::move_only_function<Status(const PdfiumApi& api, FPDF_PAGE page, size_t first, size_t end)>;

// The edit protocol (apply_bytes_edit) around add, checked as above and
// then by added_check when there is one. Errors: add's, "PDFIUM_ERROR"
// (loading or writing the page, reading it back), "INVALID_TRANSFORM",
// "PDF_REWRITE_FAILED", "PAGE_CONTENT_UNFINISHED" (the page's content ends
// inside an element that never closes, an inline image without "EI" say, so
// that what is added after it would not be drawn), "CONTENT_EDIT_UNSAFE",
// added_check's.
Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check = nullptr);
