#pragma once
// One page of a document as a document of its own, for edits of the page:
// the page's dictionary, the page-tree nodes above it (for what it
// inherits) and everything that draws it (its content streams and
// resources, with the fonts, images and forms they hold), each under the
// number it has in the document, and nothing else (the page's annotations,
// the other pages, the structure tree stay out: references to them lead
// nowhere here). A catalog numbered above every object of the document
// holds the page alone, so that PDFium reads it as the one page, and
// objects made here (qpdf numbers them after the highest) are new to the
// document too. What an edit changes here can so be written into the
// document as an update of its bytes (appended_update.h), and the edit
// costs what the page costs: qpdf 11.3 reads every object of a document as
// soon as an object is made in it.

#include <cstdint>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/rewrite/object_document.h"

struct PageDocument {
  ObjectDocument objects;
  // The page, under its number in the document.
  QPDFObjectHandle page;
  // Objects numbered above this were made here, not taken from the document.
  int highest_number = 0;
};

// The page at index of document, loaded for an update (load_for_update);
// can_append_update must hold for it. The page document is loaded the same
// way. Errors: "PDF_REWRITE_FAILED" (no such page, unreadable objects).
Result<PageDocument> page_document(const ObjectDocument& document, uint32_t page);
