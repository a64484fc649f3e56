#pragma once
// Optional content that comes along with pages copied from another
// document. A group (a layer) that no catalog's "/OCProperties" lists is
// drawn by every reader, so a copied page whose layer its document switched
// off would show that layer in the new file.

#include <vector>

#include <qpdf/QPDF.hh>

// Lists in target's "/OCProperties" the groups of source's "/OCProperties"
// that the copies (pages of target copied from source) use, in their
// content, resources, annotations and forms, with the states source's
// default configuration gives them: a group that it turns off is turned off
// in target's default configuration, one that it leaves on is on, whatever
// target's "/BaseState" (target's own groups and settings are kept). The
// groups' places in source's "/Order" (the layer list readers show; kept
// only where target has one, or had no optional content), radio-button
// groups ("/RBGroups"), locked groups ("/Locked") and automatic states
// ("/AS") come along, and so does each of source's other configurations
// ("/Configs"), holding only the copied groups and setting only their
// states ("/BaseState /Unchanged"). Groups the copies do not use, and
// groups source's "/OCGs" does not list, are not listed. Nothing happens
// when the copies use no listed group. Object-level; qpdf's exceptions reach
// the caller.
void carry_optional_content(QPDF& target, QPDF& source, const std::vector<QPDFObjectHandle>& copies);
