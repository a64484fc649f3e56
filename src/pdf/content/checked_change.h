#pragma once
// A content edit made through PDFium's page objects, checked before it is
// kept: the page's objects are listed before the change, the changed
// document is written and read back, and the objects the edit did not touch
// must read back as they were (PDFium rewrites the whole page content when
// it saves a changed page, and can lose what it cannot represent). A
// failed check is the change's error, so the edit protocol puts the
// snapshot back. Engine thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "pdf/content/page_census.h"
#include "pdf/history/edit_protocol.h"

// Where the edit changes the page's object list: the objects
// [changed_at, changed_at + removed) of the page before give way to what
// the edit adds; changed_at equal to the object count adds on top.
struct ObjectListChange {
  size_t changed_at = 0;
  size_t removed = 0;
};

// Decides the change's place once the page's objects before it are known.
using ChangePlace = std::function<ObjectListChange(const PageCensus& before)>;

// change, then the check (check_untouched_objects) on the written and
// reopened document. Errors: the change's, "PDFIUM_ERROR" (writing or
// reading back), "CONTENT_EDIT_UNSAFE".
PdfiumChange checked_page_change(Engine& engine, uint32_t page, ChangePlace place, PdfiumChange change);

// Adds on top of the page's objects.
ObjectListChange added_on_top(const PageCensus& before);
