/*
 * Removes annotations in two passes. remove_annotations first takes the references to the given
 * annotations and their pop-ups out of each page's /Annots, noting what it really found, and then
 * blanks those objects. The second pass has to come later because it needs the ids of all pages to
 * avoid blanking one. delete_annotation parses the ids and runs this as an edit through
 * apply_annotation_edit.
 */
#include "pdf/annotate/delete_annotation.h"

#include <exception>
#include <set>
#include <utility>

#include "pdf/annotate/annotation_edit_protocol.h"
#include "pdf/annotate/generated_appearances.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/object_writers.h"

namespace {

// Ordered by object number, then generation.
using IdKey = std::pair<uint32_t, uint16_t>;

IdKey key_of(ObjectId id) { return {id.number, id.generation}; }

std::set<IdKey> removal_set(QPDF& qpdf, std::span<const ObjectId> ids) {
  std::set<IdKey> removal;
  // The set folds duplicates, so an id given twice or a pop-up also named by the caller counts
  // once. An id without a dictionary stays in the set, as a page may still refer to it.
  for (const ObjectId& id : ids) {
    removal.insert(key_of(id));
    auto annotation = exact_object_by_id(qpdf, id);
    if (!annotation || !annotation->isDictionary()) continue;
    if (auto popup = reference_id(annotation->getKey("/Popup"))) removal.insert(key_of(*popup));
  }
  return removal;
}

std::vector<QPDFObjectHandle> all_pages(QPDF& qpdf) {
  try {
    return qpdf.getAllPages();
  } catch (const std::exception&) {
    return {};
  }
}

// Objects whose loss would break the document's structure: PDFium does not
// survive a page tree naming objects that are gone.
bool is_structural(QPDF& qpdf, QPDFObjectHandle object, const std::set<IdKey>& page_ids) {
  // Three tests, as a page or catalog may lack /Type: the collected page ids, the document root,
  // then the type name.
  if (auto id = reference_id(object); id && page_ids.contains(key_of(*id))) return true;
  if (object.isSameObjectAs(qpdf.getRoot())) return true;
  const auto type = dict_get_name(object, "/Type");
  return type && (*type == "Page" || *type == "Pages" || *type == "Catalog");
}

}  // namespace

Status remove_annotations(QPDF& qpdf, std::span<const ObjectId> ids) {
  const std::set<IdKey> removal = removal_set(qpdf, ids);
  std::set<IdKey> taken_out;
  std::set<IdKey> page_ids;
  size_t removed_references = 0;
  for (QPDFObjectHandle page : all_pages(qpdf)) {
    if (auto page_id = reference_id(page)) page_ids.insert(key_of(*page_id));
    std::vector<QPDFObjectHandle> kept;
    size_t removed_here = 0;
    for (QPDFObjectHandle& entry : page_annots(page)) {
      const std::optional<ObjectId> id = reference_id(entry);
      if (id && removal.contains(key_of(*id))) {
        taken_out.insert(key_of(*id));
        ++removed_here;
      } else {
        // Entries without a reference cannot be named by an id and are kept.
        kept.push_back(std::move(entry));
      }
    }
    // Pages that lose nothing are not written.
    if (removed_here == 0) continue;
    if (auto written = set_page_annots(page, kept); !written) return written;
    removed_references += removed_here;
  }
  // Fails only when nothing at all was found; unknown ids beside a known one are passed over.
  if (removed_references == 0) return fail(command_error("ANNOTATION_NOT_FOUND"));

  // Goes through taken_out, not removal: with ids 12 0 and 99 0 where pages list only 12 0, object
  // 99 is left alone.
  for (const IdKey& key : taken_out) {
    const ObjectId id{key.first, key.second};
    auto object = exact_object_by_id(qpdf, id);
    if (!object || is_structural(qpdf, *object, page_ids)) continue;
    // Has to happen while the dictionary still exists, since it leads to the appearances.
    if (object->isDictionary()) delete_generated_appearances(qpdf, object->shallowCopy());
    // A reference left elsewhere then resolves to null.
    qpdf.replaceObject(static_cast<int>(id.number), static_cast<int>(id.generation), QPDFObjectHandle::newNull());
  }
  return {};
}

Result<Json> delete_annotation(Engine& engine, DocumentId id, const std::vector<std::string>& ids) {
  std::vector<ObjectId> parsed;
  parsed.reserve(ids.size());
  // Every id is parsed before the edit starts, so one malformed text fails the call with nothing
  // changed.
  for (const std::string& text : ids) {
    auto object_id = parse_object_id(text);
    if (!object_id) return fail(std::move(object_id.error()));
    parsed.push_back(*object_id);
  }
  return apply_annotation_edit(engine, id, "delete_annotation", [parsed = std::move(parsed)](ObjectDocument& document) {
    return remove_annotations(document.qpdf(), parsed);
  });
}
