#pragma once
// The object-level half of an edit of one page's operations (move, delete,
// retype, image replacement): the snapshot read at the object level, the
// edit made on it, and the result written. Engine thread.
//
// The edit is made on the page document (page_document.h: the page and what
// draws it, under their own numbers), and the result is the snapshot
// followed by an update holding what the edit changed (appended_update.h):
// the page's dictionary and the dictionaries holding its resources, which
// the edit may change in place, and the objects it made. Anything else the
// edit changes in place is not written. So an edit of a page costs what the
// page costs, however many other objects the document holds (annotations, a
// structure tree). Where that cannot be done (an encrypted document, bytes
// the reader repairs, a damaged object the edit meets), the edit is made
// again on PDFium's save of the open document, read and written whole, as
// it always was.

#include <cstdint>
#include <functional>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/content/drawn_objects.h"
#include "pdf/content/page_census.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

// An edit of page, an object of objects; it runs inside object_layer_call.
using PageObjectsEdit = std::function<Status(ObjectDocument& objects, QPDFObjectHandle page)>;

// The open document's bytes (snapshot, as the edit protocol took them) with
// the page at index changed by edit. Errors: edit's, "PDF_REWRITE_FAILED"
// (reading, writing), "CONTENT_EDIT_UNSAFE" (the page tree lacks the page),
// "PDFIUM_ERROR" (PDFium's save).
Result<SharedBytes> rewrite_page_objects(const OpenDocument& document, const SharedBytes& snapshot, uint32_t page,
                                         const PageObjectsEdit& edit);

// The change an edit makes to a page's operations, from its drawing.
using OperationsChangeMaker = std::function<Result<OperationsChange>(ObjectDocument& objects, const PageDrawing& drawing)>;

// rewrite_page_objects for an edit of the page's operations: its drawing
// read against before (what PDFium lists on the page now), changed as
// make_change says and written in one new content stream. A change that
// changes nothing gives back the snapshot itself, which the edit protocol
// answers with the state as it is.
Result<SharedBytes> rewrite_page_drawing(const OpenDocument& document, const SharedBytes& snapshot, uint32_t page,
                                         const PageCensus& before, const OperationsChangeMaker& make_change);
