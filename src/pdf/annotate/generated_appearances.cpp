/*
 * Recognises the program's own appearance streams and takes them out of the object table, first
 * gathering their ids, then replacing the objects.
 */
#include "pdf/annotate/generated_appearances.h"

#include <vector>

#include "pdf/forms/appearance_builder.h"
#include "pdf/objects/object_readers.h"

bool is_generated_appearance(QPDF& qpdf, ObjectId id) {
  const std::optional<QPDFObjectHandle> object = exact_object_by_id(qpdf, id);
  return object && is_generated_appearance(*object);
}

void delete_generated_appearances(QPDF& qpdf, QPDFObjectHandle annotation) {
  auto appearances = dict_get_dict(annotation, "/AP");
  if (!appearances) return;
  std::vector<ObjectId> generated;
  for (const char* key : {"/N", "/D", "/R"}) {
    const std::optional<ObjectId> id = reference_id(appearances->getKey(key));
    if (id && is_generated_appearance(qpdf, *id)) generated.push_back(*id);
  }
  for (const ObjectId& id : generated) {
    // PDF treats a missing object as null, so the references still standing in /AP now resolve to
    // null.
    qpdf.replaceObject(static_cast<int>(id.number), static_cast<int>(id.generation), QPDFObjectHandle::newNull());
  }
}
