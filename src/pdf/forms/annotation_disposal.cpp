#include "pdf/forms/annotation_disposal.h"

#include <optional>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace {

QPDFObjectHandle resolved(QPDFObjectHandle object) {
  // qpdf follows references on access; a dangling one reads as null.
  return object.isIndirect() ? object.getOwningQPDF()->getObject(object.getObjGen()) : object;
}

bool refers_to(QPDFObjectHandle item, const std::set<QPDFObjGen>& ids) {
  return item.isIndirect() && ids.contains(item.getObjGen());
}

// A direct array of the items not referring to an id in ids; none when
// nothing would be taken out.
std::optional<QPDFObjectHandle> without_ids(QPDFObjectHandle array, const std::set<QPDFObjGen>& ids) {
  std::vector<QPDFObjectHandle> kept;
  bool dropped = false;
  for (const QPDFObjectHandle& item : array.getArrayAsVector()) {
    if (refers_to(item, ids)) dropped = true;
    else kept.push_back(item);
  }
  if (!dropped) return std::nullopt;
  return QPDFObjectHandle::newArray(kept);
}

// Fields whose only kids were removed: their parents lose them in turn.
void add_emptied_fields(QPDF& document, std::set<QPDFObjGen>& fields, const std::set<QPDFObjGen>& removed) {
  std::vector<QPDFObjGen> pending(removed.begin(), removed.end());
  std::set<QPDFObjGen> gone(removed.begin(), removed.end());
  while (!pending.empty()) {
    QPDFObjectHandle child = document.getObject(pending.back());
    pending.pop_back();
    if (!child.isDictionary()) continue;
    QPDFObjectHandle parent_ref = child.getKey("/Parent");
    if (!parent_ref.isIndirect() || gone.contains(parent_ref.getObjGen())) continue;
    QPDFObjectHandle parent = resolved(parent_ref);
    if (!parent.isDictionary()) continue;
    QPDFObjectHandle kids = resolved(parent.getKey("/Kids"));
    if (!kids.isArray()) continue;
    bool any_left = false;
    for (const QPDFObjectHandle& kid : kids.getArrayAsVector()) {
      if (!refers_to(kid, gone) && !resolved(kid).isNull()) any_left = true;
    }
    if (any_left) continue;
    gone.insert(parent_ref.getObjGen());
    fields.insert(parent_ref.getObjGen());
    pending.push_back(parent_ref.getObjGen());
  }
}

// Takes ids out of "/Fields" (storing a changed copy of the form directly in
// the catalog) and out of every "/Kids" array held directly.
void unlink_from_form(QPDF& document, const std::set<QPDFObjGen>& ids) {
  QPDFObjectHandle root = document.getRoot();
  QPDFObjectHandle form = resolved(root.getKey("/AcroForm"));
  if (form.isDictionary()) {
    QPDFObjectHandle fields = resolved(form.getKey("/Fields"));
    if (fields.isArray()) {
      if (auto kept = without_ids(fields, ids)) {
        QPDFObjectHandle copy = form.shallowCopy();
        copy.replaceKey("/Fields", *kept);
        root.replaceKey("/AcroForm", copy);
      }
    }
  }
  for (QPDFObjectHandle object : document.getAllObjects()) {
    if (!object.isDictionary() || object.isStream()) continue;
    QPDFObjectHandle kids = object.getKey("/Kids");
    if (kids.isIndirect() || !kids.isArray()) continue;
    if (auto kept = without_ids(kids, ids)) object.replaceKey("/Kids", *kept);
  }
}

void delete_objects(QPDF& document, const std::set<QPDFObjGen>& ids) {
  for (const QPDFObjGen& id : ids) {
    QPDFObjectHandle object = document.getObject(id);
    // A field's value must not survive a reference we did not find.
    if (object.isDictionary()) {
      for (const char* key : {"/V", "/DV", "/RV"}) object.removeKey(key);
    }
    document.replaceObject(id, QPDFObjectHandle::newNull());
  }
}

}  // namespace

void dispose_annotations(QPDF& document, const std::set<QPDFObjGen>& annotations) {
  if (annotations.empty()) return;
  std::set<QPDFObjGen> fields;
  add_emptied_fields(document, fields, annotations);
  std::set<QPDFObjGen> unlinked = annotations;
  unlinked.insert(fields.begin(), fields.end());
  unlink_from_form(document, unlinked);
  delete_objects(document, unlinked);
}
