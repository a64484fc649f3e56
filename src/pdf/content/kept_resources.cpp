#include "pdf/content/kept_resources.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include "pdf/content/page_operations.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

constexpr std::array<const char*, 7> kCategories = {"/ExtGState", "/ColorSpace", "/Pattern", "/Shading",
                                                    "/XObject",   "/Font",       "/Properties"};

// The page's resource dictionary of category (its own or inherited), or
// null.
QPDFObjectHandle category_of(QPDFObjectHandle page, const std::string& category) {
  auto resources = inherited_page_attribute(page, "/Resources");
  if (!resources || !resources->isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle dictionary = resources->getKey(category);
  return dictionary.isDictionary() ? dictionary : QPDFObjectHandle::newNull();
}

// value of source as it goes into destination: the same object when
// destination still holds it (object numbers stay when PDFium writes a
// document), else a copy with everything it refers to.
QPDFObjectHandle carried_over(QPDF& destination, QPDF& source, QPDFObjectHandle value) {
  if (!value.isIndirect()) return destination.copyForeignObject(source.makeIndirectObject(value));
  QPDFObjectHandle same = destination.getObject(value.getObjGen());
  if (!same.isNull() && same.getTypeCode() == value.getTypeCode()) return same;
  return destination.copyForeignObject(value);
}

// A stream dictionary as written, without its length: a writer may store
// the length directly where it was a reference.
std::string dictionary_text(QPDFObjectHandle dictionary) {
  QPDFObjectHandle copy = dictionary.shallowCopy();
  copy.removeKey("/Length");
  return copy.unparse();
}

// The same object in both documents: an indirect one under the same number,
// written alike (its references by number, a stream by its dictionary and
// its data as stored), or equal direct values.
bool same_value(QPDFObjectHandle before, QPDFObjectHandle after) {
  if (before.isIndirect() != after.isIndirect()) return false;
  if (before.isIndirect() && before.getObjGen() != after.getObjGen()) return false;
  if (before.isStream() != after.isStream()) return false;
  if (!before.isStream()) return before.unparseResolved() == after.unparseResolved();
  return dictionary_text(before.getDict()) == dictionary_text(after.getDict());
}

// The stream's data as stored, with the keys that say how to read it.
bool same_stream_data(QPDFObjectHandle before, QPDFObjectHandle after) {
  if (!before.isStream() || !after.isStream()) return false;
  for (const char* key : {"/Filter", "/DecodeParms"}) {
    if (before.getDict().getKey(key).unparse() != after.getDict().getKey(key).unparse()) return false;
  }
  std::shared_ptr<Buffer> old_data = before.getRawStreamData();
  std::shared_ptr<Buffer> new_data = after.getRawStreamData();
  return old_data->getSize() == new_data->getSize() &&
         std::equal(old_data->getBuffer(), old_data->getBuffer() + old_data->getSize(), new_data->getBuffer());
}

// Whether new_page draws old_page's content streams, unchanged and first,
// with every resource old_page names still naming the same object, or set
// again from old_page (restored holds their categories and names joined).
bool drawing_kept(QPDF& old_qpdf, QPDFObjectHandle old_page, QPDF& new_qpdf, QPDFObjectHandle new_page,
                  const std::set<std::string>& restored) {
  auto old_ids = page_content_ids(old_page);
  auto new_ids = page_content_ids(new_page);
  if (!old_ids || !new_ids || new_ids->size() < old_ids->size()) return false;
  for (size_t i = 0; i < old_ids->size(); ++i) {
    if ((*old_ids)[i] != (*new_ids)[i]) return false;
    if (!same_stream_data(old_qpdf.getObject((*old_ids)[i]), new_qpdf.getObject((*new_ids)[i]))) return false;
  }
  for (const std::string category : kCategories) {
    QPDFObjectHandle old_entries = category_of(old_page, category);
    if (old_entries.isNull()) continue;
    QPDFObjectHandle new_entries = category_of(new_page, category);
    if (!new_entries.isDictionary()) return false;
    for (const std::string& name : old_entries.getKeys()) {
      if (restored.contains(category + name)) continue;  // set again from before just now
      if (!new_entries.hasKey(name) || !same_value(old_entries.getKey(name), new_entries.getKey(name))) return false;
    }
  }
  return true;
}

}  // namespace

Result<KeptPage> keep_page_resources(const SharedBytes& before, const SharedBytes& after, uint32_t page,
                                     const std::optional<std::string>& password) {
  // A document the object-level reader cannot open (some encryption PDFium
  // reads and qpdf does not) is left as PDFium wrote it: the check that
  // follows still refuses a change PDFium's objects show.
  auto old_document = load_for_rewrite(before, password);
  if (!old_document) return KeptPage{after};
  auto new_document = load_for_rewrite(after, password);
  if (!new_document) return KeptPage{after};
  std::set<std::string> restored;
  bool kept_drawing = false;
  auto kept = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDFObjectHandle old_page = loaded_page_object(old_document->qpdf(), page);
    QPDFObjectHandle new_page = loaded_page_object(new_document->qpdf(), page);
    if (!old_page.isDictionary() || !new_page.isDictionary()) return {};
    for (const std::string category : kCategories) {
      QPDFObjectHandle old_entries = category_of(old_page, category);
      if (old_entries.isNull()) continue;
      QPDFObjectHandle new_entries = category_of(new_page, category);
      for (const std::string& name : old_entries.getKeys()) {
        QPDFObjectHandle value = old_entries.getKey(name);
        if (value.isNull() || (new_entries.isDictionary() && new_entries.hasKey(name))) continue;
        QPDFObjectHandle kept_value = carried_over(new_document->qpdf(), old_document->qpdf(), value);
        if (auto set = set_page_resource(new_page, category, name, kept_value); !set) return set;
        new_entries = category_of(new_page, category);
        restored.insert(category + name);
      }
    }
    kept_drawing = drawing_kept(old_document->qpdf(), old_page, new_document->qpdf(), new_page, restored);
    return {};
  });
  if (!kept) return fail(std::move(kept.error()));
  if (restored.empty()) return KeptPage{after, kept_drawing};
  auto saved = save_after_rewrite(*new_document);
  if (!saved) return fail(std::move(saved.error()));
  return KeptPage{std::move(*saved), kept_drawing};
}
