#include "pdf/redact/apply/annotation_removal.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <vector>

namespace {

QPDFObjectHandle resolved(QPDFObjectHandle object) {
  // qpdf follows references on access; a dangling one reads as null.
  return object.isIndirect() ? object.getOwningQPDF()->getObject(object.getObjGen()) : object;
}

float number_or_zero(QPDFObjectHandle value) {
  value = resolved(value);
  if (value.isInteger()) return static_cast<float>(value.getIntValueAsInt());
  if (value.isReal()) return static_cast<float>(value.getNumericValue());
  return 0;
}

bool annotation_hit(QPDFObjectHandle annotation, std::span<const MarkRect> marks) {
  QPDFObjectHandle rect = resolved(annotation.getKey("/Rect"));
  if (!rect.isArray() || rect.getArrayNItems() != 4) return false;
  std::array<float, 4> r{};
  for (int i = 0; i < 4; ++i) r[i] = number_or_zero(rect.getArrayItem(i));
  const float ax0 = std::min(r[0], r[2]), ax1 = std::max(r[0], r[2]);
  const float ay0 = std::min(r[1], r[3]), ay1 = std::max(r[1], r[3]);
  const float width = ax1 - ax0;
  for (const MarkRect& m : marks) {
    if (ax0 < m.x1 && ax1 > m.x0 && ay0 < m.y1 && ay1 > m.y0) return true;
    if (width < 0.01f && m.x0 <= ax0 && ax0 <= m.x1 && m.y0 <= ay0 && ay0 <= m.y1) return true;
  }
  return false;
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

uint32_t remove_marked_annotations(QPDF& document, QPDFObjectHandle page, std::span<const MarkRect> marks,
                                   std::set<QPDFObjGen>* reached_fields) {
  QPDFObjectHandle annots = resolved(page.getKey("/Annots"));
  if (!annots.isArray()) return 0;
  std::vector<QPDFObjectHandle> kept;
  std::set<QPDFObjGen> removed;
  bool dropped = false;
  for (const QPDFObjectHandle& item : annots.getArrayAsVector()) {
    QPDFObjectHandle annotation = resolved(item);
    if (!annotation.isDictionary() || !annotation_hit(annotation, marks)) {
      kept.push_back(item);
      continue;
    }
    dropped = true;
    if (item.isIndirect()) {
      removed.insert(item.getObjGen());
      QPDFObjectHandle popup = annotation.getKey("/Popup");
      if (popup.isIndirect()) removed.insert(popup.getObjGen());
      QPDFObjectHandle field = annotation.getKey("/Parent");
      if (reached_fields && annotation.getKey("/Subtype").isNameAndEquals("/Widget") && field.isIndirect()) {
        reached_fields->insert(field.getObjGen());
      }
    }
  }
  std::erase_if(kept, [&](const QPDFObjectHandle& item) {
    if (!refers_to(item, removed)) return false;
    dropped = true;
    return true;
  });
  if (!dropped) return 0;
  page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
  if (removed.empty()) return 0;
  std::set<QPDFObjGen> fields;
  add_emptied_fields(document, fields, removed);
  std::set<QPDFObjGen> unlinked = removed;
  unlinked.insert(fields.begin(), fields.end());
  unlink_from_form(document, unlinked);
  delete_objects(document, unlinked);
  return static_cast<uint32_t>(removed.size());
}

void remove_page_thumbnail(QPDFObjectHandle page) {
  if (page.isDictionary() && page.hasKey("/Thumb")) page.removeKey("/Thumb");
}
