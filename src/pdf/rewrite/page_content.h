#pragma once
// A page's content-stream list and resources at the object level. Keys and
// resource names are written with the leading slash ("/Font", "/QvF1").
// Failures are "PDF_REWRITE_FAILED" with a text saying what was wrong.

#include <vector>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"

// The object ids of the page's content streams, in order: the references of
// a "/Contents" array (other elements skipped), or of the array a reference
// leads to, or the one referenced stream. No "/Contents" (or another type)
// gives an empty list. Errors: the page is not a dictionary; "/Contents" is a
// reference that cannot be followed.
Result<std::vector<QPDFObjGen>> page_content_ids(QPDFObjectHandle page);

// Sets "/Contents" to an array of references to ids, in order (an empty
// list gives an empty array). Error: the page is not a dictionary.
Status set_page_contents(QPDFObjectHandle page, const std::vector<QPDFObjGen>& ids);

// The page's resource dictionary, open for change. A referenced dictionary
// is changed in place, so pages sharing it see the change. A page without
// resources of its own gets a copy of the inherited dictionary (or a new
// empty one) stored in the page; the ancestor's stays as it was. Errors: the
// page is not a dictionary; its "/Resources" reference leads to no
// dictionary.
Result<QPDFObjectHandle> page_resources_mut(QPDFObjectHandle page);

// Sets name to value in the page's resource category ("/Font", "/XObject",
// "/ExtGState" ...), replacing an entry of that name. A category held by
// reference is changed in place; one stored in the resources is replaced
// by a changed copy; a missing one is created. Errors: those of
// page_resources_mut; a category reference that leads to no dictionary.
Status set_page_resource(QPDFObjectHandle page, const std::string& category, const std::string& name,
                         QPDFObjectHandle value);

// The objects that set_page_contents, page_resources_mut and
// set_page_resource may change in place for the page: its dictionary, the
// dictionary holding its resources (its own or inherited) when that is an
// object of its own, and the resource categories held as objects of their
// own. Call it inside object_layer_call.
std::vector<QPDFObjectHandle> page_edit_objects(QPDFObjectHandle page);
