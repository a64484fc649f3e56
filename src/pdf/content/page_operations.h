#pragma once
// A page's content at the object level as one list of operations (its
// content streams read in order, as a viewer joins them), the objects they
// draw, and the page's content replaced by changed operations in one new
// stream of its own (a stream other pages share stays as it was).

#include <cstdint>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/content/drawn_objects.h"
#include "pdf/content/page_census.h"

// The operations (read in place, their operands for
// kOperatorsWithOperandsRead) and drawn objects of the page;
// "CONTENT_EDIT_UNSAFE" when a content stream cannot be read or parsed, or
// the drawn objects do not match what PDFium lists for the page (listed),
// type for type.
Result<PageDrawing> read_page_drawing(QPDFObjectHandle page, const PageCensus& listed);

// The page at index of a document loaded for an edit, or null when its
// page tree has no such page. Call it inside object_layer_call.
QPDFObjectHandle loaded_page_object(QPDF& qpdf, uint32_t page);

// Whether the content of the page at index (its streams read one after
// the other) ends inside an inline image that no "EI" closes, so that
// whatever a later stream adds would be read as the image's data. False
// when the page or its content cannot be read. Call it inside
// object_layer_call.
bool page_content_ends_in_open_inline_image(QPDF& qpdf, uint32_t page);

// Sets the page's "/Contents" to one new stream holding the operations
// after change, one a line, each operation change leaves as its text was.
// Errors: "PDF_REWRITE_FAILED" (also for a change beyond the operations).
Status write_page_operations(QPDFObjectHandle page, const std::vector<OperationView>& operations,
                             const OperationsChange& change);
