#pragma once
// Deleting annotations that have left their pages, together with what the
// interactive form still holds of them, so that nothing of a removed widget
// (its field's value above all) stays in the saved file. Object-level;
// callers run it inside object_layer_call.

#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

// Takes the annotations out of the form's "/Fields" (a changed copy of the
// form is stored in the catalog) and out of every "/Kids" array held
// directly; a field left without any kid goes the same way, and so on up
// the tree, while a field with widgets elsewhere keeps those. Then each of
// them is replaced by null (a field's "/V", "/DV" and "/RV" are removed
// first), so a reference found nowhere else reads as null. The caller has
// already taken them out of the pages' "/Annots".
void dispose_annotations(QPDF& document, const std::set<QPDFObjGen>& annotations);
