#pragma once
// Optional content as the document opens: which groups its default
// configuration turns off, and whether a group or a membership dictionary
// (with its policy or its visibility expression) hides what it marks.

#include <set>

#include <qpdf/QPDF.hh>

using OffSet = std::set<QPDFObjGen>;

// The groups of the catalog's "/OCProperties" that its default
// configuration turns off ("/BaseState /OFF" and not in "/ON", or in "/OFF").
// Groups missing from "/OCGs" are never off.
OffSet hidden_groups(QPDF& qpdf);

// Whether an "/OC" value hides what it marks, given the groups that are off:
// a group hides when it is off; a membership dictionary ("/Type /OCMD")
// follows its visibility expression ("/VE": "/And", "/Or" and "/Not" over
// groups, nested) when that is well formed, otherwise its "/P" policy
// ("/AllOn", "/AnyOn" (the default), "/AnyOff", "/AllOff") over its
// "/OCGs". Anything else, and a membership dictionary without groups or
// expression, hides nothing.
bool oc_hidden(QPDFObjectHandle value, const OffSet& off);
