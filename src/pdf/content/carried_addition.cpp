#include "pdf/content/carried_addition.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/rewrite/name_spelling.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

// The page's resource dictionary (its own or inherited), or null.
QPDFObjectHandle resources_of(QPDFObjectHandle page) {
  auto resources = inherited_page_attribute(page, "/Resources");
  return resources && resources->isDictionary() ? *resources : QPDFObjectHandle::newNull();
}

// Whether a resource after the addition is the one the page had under the
// same name: the same object (object numbers stay when PDFium writes a
// document), or a direct value written alike.
bool same_resource(QPDFObjectHandle had, QPDFObjectHandle has) {
  if (had.isIndirect() || has.isIndirect()) {
    return had.isIndirect() && has.isIndirect() && had.getObjGen() == has.getObjGen();
  }
  return written_object_text(had) == written_object_text(has);
}

// value of source as an object of destination.
QPDFObjectHandle copied(QPDF& destination, QPDF& source, QPDFObjectHandle value) {
  return destination.copyForeignObject(value.isIndirect() ? value : source.makeIndirectObject(value));
}

// A new resource: category, name and value (of the result).
struct NewResource {
  std::string category;
  std::string name;
  QPDFObjectHandle value;
};

}  // namespace

Result<bool> carry_addition(QPDFObjectHandle page, int made_above, const SharedBytes& added) {
  auto result = load_for_update(added, std::nullopt);
  if (!result) return fail(std::move(result.error()));
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<bool> {
    QPDF& source = result->qpdf();
    QPDF& qpdf = page.getQPDF("the page belongs to no document");
    QPDFObjectHandle drawn = source.getObject(page.getObjGen());
    if (!drawn.isDictionary()) return false;
    auto drawn_ids = page_content_ids(drawn);
    auto own_ids = page_content_ids(page);
    if (!drawn_ids || !own_ids || drawn_ids->size() < own_ids->size() ||
        !std::equal(own_ids->begin(), own_ids->end(), drawn_ids->begin())) {
      return false;
    }
    for (size_t i = own_ids->size(); i < drawn_ids->size(); ++i) {
      if ((*drawn_ids)[i].getObj() <= made_above) return false;
    }
    // Read all of it before changing anything.
    std::vector<NewResource> resources;
    QPDFObjectHandle had = resources_of(page);
    QPDFObjectHandle has = resources_of(drawn);
    if (has.isDictionary()) {
      for (auto& [category, entries] : has.ditems()) {
        if (!entries.isDictionary()) continue;
        QPDFObjectHandle had_entries = had.isDictionary() ? had.getKey(category) : QPDFObjectHandle::newNull();
        for (auto& [name, value] : entries.ditems()) {
          if (!had_entries.isDictionary() || !had_entries.hasKey(name)) {
            resources.push_back({category, name, value});
          } else if (!same_resource(had_entries.getKey(name), value)) {
            return false;
          }
        }
      }
    }
    for (const NewResource& resource : resources) {
      if (auto set = set_page_resource(page, resource.category, resource.name, copied(qpdf, source, resource.value));
          !set) {
        return fail(std::move(set.error()));
      }
    }
    std::vector<QPDFObjGen> contents = *own_ids;
    for (size_t i = own_ids->size(); i < drawn_ids->size(); ++i) {
      contents.push_back(copied(qpdf, source, source.getObject((*drawn_ids)[i])).getObjGen());
    }
    if (auto set = set_page_contents(page, contents); !set) return fail(std::move(set.error()));
    return true;
  });
}
