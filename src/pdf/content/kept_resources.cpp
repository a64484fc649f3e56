#include "pdf/content/kept_resources.h"

#include <array>

#include <qpdf/QPDF.hh>

#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

constexpr std::array<const char*, 7> kCategories = {"/ExtGState", "/ColorSpace", "/Pattern", "/Shading",
                                                    "/XObject",   "/Font",       "/Properties"};

QPDFObjectHandle page_at(QPDF& qpdf, uint32_t page) {
  const std::vector<QPDFObjectHandle>& pages = qpdf.getAllPages();
  return page < pages.size() ? pages[page] : QPDFObjectHandle::newNull();
}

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

}  // namespace

Result<SharedBytes> keep_page_resources(const SharedBytes& before, const SharedBytes& after, uint32_t page,
                                        const std::optional<std::string>& password) {
  // A document the object-level reader cannot open (some encryption PDFium
  // reads and qpdf does not) is left as PDFium wrote it: the check that
  // follows still refuses a change PDFium's objects show.
  auto old_document = load_for_rewrite(before, password);
  if (!old_document) return after;
  auto new_document = load_for_rewrite(after, password);
  if (!new_document) return after;
  bool restored = false;
  auto kept = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDFObjectHandle old_page = page_at(old_document->qpdf(), page);
    QPDFObjectHandle new_page = page_at(new_document->qpdf(), page);
    if (!old_page.isDictionary() || !new_page.isDictionary()) return {};
    for (const std::string category : kCategories) {
      QPDFObjectHandle old_entries = category_of(old_page, category);
      if (old_entries.isNull()) continue;
      for (const std::string& name : old_entries.getKeys()) {
        QPDFObjectHandle new_entries = category_of(new_page, category);
        QPDFObjectHandle value = old_entries.getKey(name);
        if (value.isNull() || (new_entries.isDictionary() && new_entries.hasKey(name))) continue;
        QPDFObjectHandle kept_value = carried_over(new_document->qpdf(), old_document->qpdf(), value);
        if (auto set = set_page_resource(new_page, category, name, kept_value); !set) return set;
        restored = true;
      }
    }
    return {};
  });
  if (!kept) return fail(std::move(kept.error()));
  if (!restored) return after;
  return save_after_rewrite(*new_document);
}
