#pragma once
// A guard for edits of the page tree. PDFium reads a damaged page tree
// well enough to open and draw it, but its page insertion and deletion
// follow /Kids entries without checking them (a /Kids entry naming a missing
// object crashes it) and its page import follows /Parent chains without end
// (a page that is its own parent hangs it). Such documents are refused before
// an edit reaches PDFium or the tree is rewritten.

#include <string_view>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"
#include "pdf/engine/engine.h"

// Deepest page tree accepted, counted in nodes from the root (PDFium gives up
// on deeper trees as well).
inline constexpr int kMaxPageTreeDepth = 1024;

// Walks the page tree from the catalog's "/Pages" down "/Kids" and checks:
// - every "/Kids" entry resolves to a dictionary (not a missing object, not
//   null, not another type);
// - no node is its own ancestor through "/Kids", and the tree is at most
//   kMaxPageTreeDepth nodes deep;
// - the "/Parent" chain of every node ends: it reaches a node without a
//   "/Parent" dictionary without meeting a node twice.
// A "/Parent" that names another node than the one whose "/Kids" hold it is
// accepted (PDFium copes with it), and so is a "/Count" that disagrees with
// the kids. The error has the caller's code and a message naming the object
// at fault; qpdf's exceptions become the same code. Read-only.
Status check_page_tree(QPDF& qpdf, std::string_view code);

// "PDF_REWRITE_FAILED" unless the object level sees as many pages as PDFium
// counts for the open document (they can differ on a damaged page tree
// that one of them repairs differently).
Status check_same_page_count(size_t object_level_pages, uint32_t pdfium_pages);

// check_page_tree on the open document's current state, read through its
// shared object view (load_object_view), for edits made through PDFium.
// A document the object level cannot read at all ("PDF_PARSE_FAILED", in
// practice one whose encryption qpdf does not open without a password that
// PDFium did not need) passes unchecked, so that such documents stay
// editable. Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR" when PDFium cannot
// save the document, and the caller's code for a damaged page tree. Engine
// thread only.
Status check_open_page_tree(Engine& engine, DocumentId id, std::string_view code);
