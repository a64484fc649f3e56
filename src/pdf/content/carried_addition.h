#pragma once
// Additions made through PDFium on the page document (page_document.h)
// rather than on the whole document: PDFium writes a page's content only
// after walking every object of its document (to learn which are shared),
// and its save writes them all, which on a page holding thousands of
// annotations, or in a document with a large structure tree, costs many
// times what the page does. What PDFium added there (the content streams
// after the page's own, the resources under names the page did not use) is
// carried into the page document's page, whose changes are then written as
// an update of the document (appended_update.h).

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"
#include "lib/command_error.h"

// Carries into page (of a page document; objects numbered above
// made_above are PDFium's) what PDFium added to it: added is PDFium's save
// of the page document after the addition. False, with page as it was,
// when the addition is not what this carries: the page's own content
// streams are not first and unchanged in number, a content stream comes
// after them that PDFium did not make, or PDFium gave a name of the page's
// resources to another object. Errors: "PDF_REWRITE_FAILED".
Result<bool> carry_addition(QPDFObjectHandle page, int made_above, const SharedBytes& added);
