#pragma once
// Writing a document's page tree flat, at the object level: the one page
// tree that reordering and duplicating leave behind.

#include <vector>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"

// Stores on the page the "/Resources", "/MediaBox", "/CropBox" and "/Rotate"
// it inherits (a reference stays a reference; a value of its own is kept),
// so that it keeps them under any parent. Errors (qpdf's exceptions): the
// caller's object_layer_call turns them into its code.
void take_inherited_attributes(QPDFObjectHandle page);

// Makes pages, in this order, the page tree: every page is given its
// inherited attributes and the root page-tree node as "/Parent"; the root's
// "/Kids" lists the pages, its "/Count" is their number and its own
// "/Parent" goes. Pages may be the document's own pages in another order or
// new page objects of the document. Intermediate nodes are left as they are,
// unreferenced. Errors: "PDF_REWRITE_FAILED" when the catalog's "/Pages" is
// not a reference to a dictionary or a page is not a dictionary.
Status write_flat_page_tree(QPDF& qpdf, const std::vector<QPDFObjectHandle>& pages);
