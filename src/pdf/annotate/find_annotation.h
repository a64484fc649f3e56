#pragma once
// Where an annotation addressed by its object id lives: the first page, in
// page order, whose /Annots holds a reference to exactly that object number
// and generation.

#include <cstdint>
#include <optional>

#include <qpdf/QPDF.hh>

#include "pdf/objects/object_id.h"

struct AnnotationPlace {
  uint32_t page = 0;  // 0-based page index
  ObjectId page_id;   // the page dictionary's object id
};

// None when no page lists the id: a reference with the same number and
// another generation does not match, direct dictionaries in /Annots are
// passed over, and a missing or non-array /Annots counts as empty. A page
// tree the object level cannot walk lists nothing. Throws only what the
// object level throws.
std::optional<AnnotationPlace> find_annotation(QPDF& qpdf, ObjectId id);
