#pragma once
// Additions made through PDFium's page objects (text, an image, a
// whiteout), checked before they are kept. The addition is made on a copy
// of the document (the snapshot opened again, the page's content enclosed
// first when it does not give back every graphics state it saves:
// enclose_unbalanced_page_content), which is written; the page's
// resource entries PDFium dropped while writing the page are put back
// (keep_page_resources); the result is reopened and the objects the page
// had must read back as they were (check_untouched_objects), with the new
// ones on top. Only then does it take the open document's place, with its
// history entry: a refused or failed addition leaves the document, its
// history and its revision as they were. Engine thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/content/page_census.h"
#include "pdf/engine/engine.h"

// Adds to the page of copy (a document of its own, not the open one).
using PageAddition = std::move_only_function<Status(const PdfiumDocument& copy)>;

// A look at the added objects [first, end) of the reopened, loaded page;
// its error refuses the addition.
using AddedCheck = std::move_only_function<Status(const PdfiumApi& api, FPDF_PAGE page, size_t first, size_t end)>;

// The edit protocol (apply_bytes_edit) around add, checked as above and
// then by added_check when there is one. Errors: add's, "PDFIUM_ERROR"
// (writing or reading back), "PDF_REWRITE_FAILED", "CONTENT_EDIT_UNSAFE",
// added_check's.
Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check = nullptr);
