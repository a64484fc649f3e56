#pragma once
// Whether anything on a page still draws an XObject by its resource name:
// the page's own operations, or a form XObject drawn through the page's
// resources that has none of its own (it names what it draws in the
// page's). Object-level; callers run it inside object_layer_call.

#include <span>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/rewrite/content_operations.h"

// The name a "Do" draws (with the slash), or empty for any other operation
// (an inline image) and a "Do" whose operands were not read.
std::string drawn_xobject_name(const OperationView& operation);

// Whether operations (their "Do" operands read), drawn with the page's
// resource dictionary resources (or null), draw the XObject name (with the
// slash) themselves or through such forms, at any depth. A form whose
// content cannot be read counts as drawing it.
bool draws_xobject(std::span<const OperationView> operations, QPDFObjectHandle resources, const std::string& name);
