#pragma once
// Copying pages from one document into another at the object level, for
// inserting, extracting and merging. Every object a copied page uses comes
// across with new numbers of the receiving document; nothing of the copy
// refers back into the document it came from. (PDFium's page import leaves
// the "/Parent" of a copied form widget pointing into the source document,
// which crashes the next save once that document is closed and writes a
// reference to an unrelated object while it is open.)

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>

// Appends copies of source's pages at the indices (all of them when
// indices is empty) to target's page tree, in that order, and answers the
// new page objects. Inherited attributes are taken onto each copy;
// annotations are the copy's own; form fields come along into target's
// AcroForm, renamed where a name is taken there, holding only the widgets
// of the copied pages, and the fonts of source's "/DR" join target's (see
// copied_form_resources.h); every appearance stream keeps the resources
// its content names. The optional-content groups the copies use come along
// with source's states (copied_optional_content.h). A link or go-to action
// to a page copied in the same call leads to that page's copy (a named
// destination looked up); one to a page left out is removed (a link) or
// loses its destination. The copies' stream data is read into memory, so
// nothing of target depends on source afterwards. source is changed on the
// way (its destinations marked), so it must be a private copy. Throws qpdf's exceptions (callers run it inside
// object_layer_call).
std::vector<QPDFObjectHandle> copy_foreign_pages(QPDF& target, QPDF& source,
                                                 std::span<const uint32_t> indices);

// Appends copies of every page of source, a file PDFium shows with
// shown_pages pages, as copy_foreign_pages does. A damaged page tree can
// read as fewer (or more) pages at the object level than PDFium shows; the
// copy is then refused (std::runtime_error naming the file), so that no
// document ever ends up with fewer pages than the person saw.
std::vector<QPDFObjectHandle> copy_all_foreign_pages(QPDF& target, QPDF& source, uint32_t shown_pages,
                                                     std::string_view file_name);
