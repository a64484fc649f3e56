#pragma once
// Removing what a redaction must not leave on a marked page besides its
// content: the annotations that overlap a mark (with their pop-ups, and the
// form fields that lose their last widget) and the page's thumbnail image.
// Object-level; callers run these inside object_layer_call.

#include <cstdint>
#include <set>
#include <span>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/redact/mark_rect.h"

// Takes the annotations whose "/Rect" overlaps a mark with positive area
// (or, without width, has its lower left corner in a mark) out of the page's
// "/Annots", deletes them and their pop-ups, and takes them out of the
// form's "/Fields" and every "/Kids" array. A field left without any kid is
// taken out the same way and deleted, so its value does not stay in the
// file. Answers the number of annotations and pop-ups deleted. The fields
// that removed widgets belonged to (their "/Parent") join reached_fields
// when it is given: fields with widgets elsewhere survive, and still hold
// what the redaction took away here.
uint32_t remove_marked_annotations(QPDF& document, QPDFObjectHandle page, std::span<const MarkRect> marks,
                                   std::set<QPDFObjGen>* reached_fields = nullptr);

// Drops the page's "/Thumb": a thumbnail drawn before the redaction would
// still show what the marks covered.
void remove_page_thumbnail(QPDFObjectHandle page);
