#pragma once
// The appearance streams the program drew for an annotation, told apart
// from those that came with the file by the "/QVAP" key that
// finish_appearance writes. Only these are ever removed, when an annotation
// is redrawn or deleted; a file's own appearance streams stay, even when
// nothing refers to them any more.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/object_id.h"

// True when id names (number and generation exactly) a stream whose
// dictionary holds "/QVAP", whatever its value; false for a missing object,
// any other object and a stream without the key.
bool is_generated_appearance(QPDF& qpdf, ObjectId id);

// Removes from the document's object table the generated streams that the
// annotation's /AP refers to by reference under /N, /D and /R, in that
// order. A direct stream, a dictionary of appearance states and a missing
// key are passed over (states are not searched). The annotation dictionary
// is not changed, its /AP included: the caller replaces or drops it. Never
// fails; throws only what the object level throws.
void delete_generated_appearances(QPDF& qpdf, QPDFObjectHandle annotation);
