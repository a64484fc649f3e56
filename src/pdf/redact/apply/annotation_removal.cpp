/*
 * Takes annotations that meet a marked area off a page, together with their popups, and can drop
 * the page's thumbnail. A first pass over /Annots sorts entries into kept and removed, and a
 * second takes out kept entries whose object was removed meanwhile. The shortened array is stored
 * before dispose_annotations gets the collected object ids.
 */
#include "pdf/redact/apply/annotation_removal.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "pdf/forms/annotation_disposal.h"

namespace {

QPDFObjectHandle resolved(QPDFObjectHandle object) {
  // qpdf follows references on access; a dangling one reads as null.
  return object.isIndirect() ? object.getOwningQPDF()->getObject(object.getObjGen()) : object;
}

// Anything that is not a number counts as 0.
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
  // A PDF rectangle may name any two opposite corners, so the coordinates are put in order first.
  const float ax0 = std::min(r[0], r[2]), ax1 = std::max(r[0], r[2]);
  const float ay0 = std::min(r[1], r[3]), ay1 = std::max(r[1], r[3]);
  const float width = ax1 - ax0;
  for (const MarkRect& m : marks) {
    // Strict comparisons: an annotation from x = 20 to 30 only touches a mark that ends at 20 and
    // is not hit.
    if (ax0 < m.x1 && ax1 > m.x0 && ay0 < m.y1 && ay1 > m.y0) return true;
    // An annotation with practically no width is tested with the edges included, so one standing
    // exactly at x = 20 does hit that mark.
    if (width < 0.01f && m.x0 <= ax0 && ax0 <= m.x1 && m.y0 <= ay0 && ay0 <= m.y1) return true;
  }
  return false;
}

bool refers_to(QPDFObjectHandle item, const std::set<QPDFObjGen>& ids) {
  return item.isIndirect() && ids.contains(item.getObjGen());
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
      // Keeps the array's own entry, not the resolved object, so a reference stays a reference in
      // the new array.
      kept.push_back(item);
      continue;
    }
    dropped = true;
    // An annotation written directly into the array has no object id; leaving it out of kept is
    // all its removal takes.
    if (item.isIndirect()) {
      removed.insert(item.getObjGen());
      QPDFObjectHandle popup = annotation.getKey("/Popup");
      if (popup.isIndirect()) removed.insert(popup.getObjGen());
      QPDFObjectHandle field = annotation.getKey("/Parent");
      // Only a widget's /Parent leads to a form field; on a popup the same key names the
      // annotation it belongs to. reached_fields may be null when the caller does not need the
      // fields.
      if (reached_fields && annotation.getKey("/Subtype").isNameAndEquals("/Widget") && field.isIndirect()) {
        reached_fields->insert(field.getObjGen());
      }
    }
  }
  // A popup can stand before its annotation in the array and was then kept before its id was
  // known.
  std::erase_if(kept, [&](const QPDFObjectHandle& item) {
    if (!refers_to(item, removed)) return false;
    dropped = true;
    return true;
  });
  // With nothing dropped, the page keeps its original /Annots untouched.
  if (!dropped) return 0;
  page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
  if (removed.empty()) return 0;
  dispose_annotations(document, removed);
  // Counts object ids, popups included: a note with its popup gives 2.
  return static_cast<uint32_t>(removed.size());
}

// A thumbnail is a stored picture of the page and would go on showing the content as it was
// before.
void remove_page_thumbnail(QPDFObjectHandle page) {
  if (page.isDictionary() && page.hasKey("/Thumb")) page.removeKey("/Thumb");
}
