#pragma once
// Putting the pages of a document into a new order at the object level.
// Position i of an order names the current (0-based) index of the page that
// is to stand at position i afterwards.

#include <cstdint>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/rewrite/object_document.h"

// "INVALID_ORDER" unless order is a permutation of 0 .. page_count - 1.
Status check_page_order(const std::vector<uint32_t>& order, uint32_t page_count);

// True when every page stays where it is (the empty order included).
bool is_unchanged_order(const std::vector<uint32_t>& order);

// Rewrites the page tree flat and in the new order: every page is given the
// "/Resources", "/MediaBox", "/CropBox" and "/Rotate" it inherits (a
// reference stays a reference; a value of its own is kept) and the root
// page-tree node as "/Parent"; the root's "/Kids" lists the pages in the new
// order, its "/Count" is their number and its own "/Parent" goes. The page
// objects stay the same objects, so links, outlines and annotations that
// name them still do; intermediate nodes are left as they are, unreferenced.
// order must pass check_page_order for its own length. Errors:
// "INVALID_ORDER" when the tree holds another number of pages than order;
// "PDF_REWRITE_FAILED" when the catalog or its "/Pages" reference is missing
// or of the wrong type, or a page cannot be read or written.
Status apply_page_order(ObjectDocument& document, const std::vector<uint32_t>& order);

// The engine job of "pdf_pages_reorder": checks the order against the
// document's page count ("DOCUMENT_NOT_FOUND", "INVALID_ORDER"), answers the
// unchanged DocumentState without any change when every page stays where it
// is, and otherwise applies the order through the rewrite round trip as one
// edit labelled "reorder_pages". Further errors: "PDFIUM_ERROR",
// "INVALID_ORDER" when the object level sees another number of pages than
// PDFium, "PDF_REWRITE_FAILED", PDFium's open errors.
Result<Json> reorder_pages(Engine& engine, DocumentId id, const std::vector<uint32_t>& order);
