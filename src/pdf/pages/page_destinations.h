#pragma once
// Destinations that lead to the pages of a document, kept right when pages
// leave it or are copied into another one, at the object level.
//
// A destination is held by a link or another annotation ("/Dest", or the
// "/D" of its go-to action "/A"), by an outline entry (the same keys), by a
// named destination (the catalog's "/Dests" dictionary and the "/Dests"
// name tree of "/Names"; a value may be the array or a dictionary holding it
// under "/D") and by the catalog's "/OpenAction". An explicit destination is
// an array whose first element is the page: a page object, or a 0-based
// page number as some writers store it. A name or a string stands for the
// named destination it names. Callers run these inside object_layer_call;
// a damaged name tree is read as far as it can be and otherwise left alone.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

// Pages leaving a document: their page objects, and for every page before
// the change (by its index) its index afterwards, none for a page that left.
struct PageRemoval {
  std::set<QPDFObjGen> removed;
  std::vector<std::optional<uint32_t>> new_index;
};

// To be called once the removed pages have left the page tree. Every
// destination that leads to a removed page goes:
// - a link on a remaining page leaves its page's "/Annots"; another
//   annotation loses its "/Dest" or go-to "/A";
// - an outline entry loses its "/Dest" and go-to "/A" and keeps its title
//   and its children;
// - a named destination leaves "/Dests" or the name tree, and every link and
//   outline entry naming it is treated as leading to the removed page;
// - an "/OpenAction" leading there is removed.
// Destinations that give the page by its number are given its new number;
// those leading to a page object that stays are left as they are.
void drop_destinations_to_removed_pages(QPDF& qpdf, const PageRemoval& removal);

// Before pages of source are copied into another document (source must be a
// private copy, thrown away afterwards): the destinations of the
// annotations on the pages at indices (positions in source.getAllPages())
// that lead to a page of source are written as explicit arrays (a named
// destination is looked up, since the copy takes no named destinations
// along) whose page element is a mark holding that page's index, so that
// the copy, which turns references to pages it does not take into null,
// keeps where they lead.
void mark_destinations_for_copy(QPDF& source, std::span<const uint32_t> indices);

// After the copy into target: every marked destination among the copied
// pages' annotations, and among target's objects numbered above
// highest_before, leads to the copy of its page when copies holds that page
// (by its index in source); otherwise a link leaves its page's "/Annots" and
// any other annotation loses the destination.
void resolve_copied_destinations(QPDF& target, int highest_before, const std::vector<QPDFObjectHandle>& copied_pages,
                                 const std::map<uint32_t, QPDFObjectHandle>& copies);
