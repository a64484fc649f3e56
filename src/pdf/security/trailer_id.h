#pragma once
// The file identifier (the trailer's "/ID"), which encryption needs.

#include "lib/command_error.h"
#include "pdf/rewrite/object_document.h"

// Keeps an "/ID" stored as an array of two non-empty strings; otherwise sets
// it to two hexadecimal strings holding the same 16 random bytes.
// Error: "RANDOM_UNAVAILABLE", the document unchanged.
Status ensure_trailer_id(ObjectDocument& document);
