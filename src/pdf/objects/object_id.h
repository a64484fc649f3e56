#pragma once
// Object ids as the interface addresses annotations and form fields: the
// object number and generation of the dictionary, written "12 0".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include "lib/command_error.h"

struct ObjectId {
  uint32_t number = 0;
  uint16_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

// The first two words of text split at white space: an unsigned 32-bit
// object number (an optional "+", nothing else), then the generation, which
// is 0 when it is missing or not an unsigned 16-bit number. Further words
// are ignored. A missing or invalid number is "ANNOTATION_NOT_FOUND"; form
// callers turn that into their own code.
Result<ObjectId> parse_object_id(std::string_view text);

// "12 0".
std::string object_id_text(ObjectId id);

// The id of a reference; none for a direct object. Not followed.
std::optional<ObjectId> reference_id(QPDFObjectHandle object);

// The object the id names, or none when the document has no such object
// (a number beyond what qpdf can hold included). The generation is not
// compared: objects written by the object-level layer all have generation 0.
std::optional<QPDFObjectHandle> object_by_id(QPDF& qpdf, ObjectId id);

// The object the id names with exactly its generation, as a reference
// "number generation R" would find it; none when the document has no such
// object or the object is null.
std::optional<QPDFObjectHandle> exact_object_by_id(QPDF& qpdf, ObjectId id);
