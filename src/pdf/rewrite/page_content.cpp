/*
 * Reads and edits what a page dictionary says about its drawing: the ids of its content streams
 * and the entries of its resources. The reading and setting functions do their qpdf work inside
 * object_layer_call and touch the page only once it has proved to be a dictionary. Setting a
 * resource first goes through page_resources_mut, so a page that merely inherits resources gets a
 * dictionary of its own before a category changes. page_edit_objects visits the same places
 * without changing them, which tells a caller beforehand which objects such edits can touch.
 */
#include "pdf/rewrite/page_content.h"

#include <qpdf/QPDF.hh>

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

constexpr const char* kCode = "PDF_REWRITE_FAILED";

Status require_dictionary(QPDFObjectHandle page) {
  if (page.isDictionary()) return {};
  return fail(error_from_object_layer(kCode, "page object " + page.getObjGen().unparse(' ') +
                                                 " is not a dictionary"));
}

// Keeps array order and repeats, since a stream listed twice is drawn twice: [5 0 R null 5 0 R]
// adds object 5 two times.
void add_reference_ids(QPDFObjectHandle array, std::vector<QPDFObjGen>& ids) {
  for (auto& item : array.aitems()) {
    if (item.isIndirect()) ids.push_back(item.getObjGen());
  }
}

}  // namespace

Result<std::vector<QPDFObjGen>> page_content_ids(QPDFObjectHandle page) {
  return object_layer_call(kCode, [&]() -> Result<std::vector<QPDFObjGen>> {
    if (auto checked = require_dictionary(page); !checked) return fail(std::move(checked.error()));
    std::vector<QPDFObjGen> ids;
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isIndirect()) {
      // A reference to an object that is missing reads as null: the page's
      // content cannot be known, which callers must not take for "none".
      if (contents.isNull()) {
        return fail(error_from_object_layer(kCode, "the contents " + contents.getObjGen().unparse(' ') +
                                                       " R of the page cannot be followed"));
      }
      if (contents.isArray()) {
        add_reference_ids(contents, ids);
      } else {
        ids.push_back(contents.getObjGen());
      }
    } else if (contents.isArray()) {
      add_reference_ids(contents, ids);
    }
    // qpdf holds every stream as an indirect object, so "/Contents" is never
    // a stream stored in the page itself.
    return ids;
  });
}

Status set_page_contents(QPDFObjectHandle page, const std::vector<QPDFObjGen>& ids) {
  return object_layer_call(kCode, [&]() -> Status {
    if (auto checked = require_dictionary(page); !checked) return checked;
    // The ids mean something only within the page's own document, so a page without an owner ends
    // here with this text.
    QPDF& qpdf = page.getQPDF("the page belongs to no document");
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    // getObject gives an indirect handle, so the array stores a reference such as 5 0 R and not a
    // copy of the stream.
    for (const QPDFObjGen& id : ids) array.appendItem(qpdf.getObject(id));
    page.replaceKey("/Contents", array);
    return {};
  });
}

Result<QPDFObjectHandle> page_resources_mut(QPDFObjectHandle page) {
  return object_layer_call(kCode, [&]() -> Result<QPDFObjectHandle> {
    if (auto checked = require_dictionary(page); !checked) return fail(std::move(checked.error()));
    QPDFObjectHandle resources = page.getKey("/Resources");
    if (resources.isIndirect()) {
      if (resources.isDictionary()) return resources;
      return fail(error_from_object_layer(kCode, "resources " + resources.getObjGen().unparse(' ') +
                                                     " of the page are not a dictionary"));
    }
    if (resources.isDictionary()) return resources;
    QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
    // The lookup starts at the page itself, so a direct "/Resources" of a wrong type is found
    // first and gives an empty dictionary; the ancestors are then not asked.
    if (auto inherited = inherited_page_attribute(page, "/Resources"); inherited && inherited->isDictionary()) {
      copy = inherited->shallowCopy();
    }
    page.replaceKey("/Resources", copy);
    // Read back from the page so that the returned handle is the stored dictionary and later
    // changes through it reach the page.
    resources = page.getKey("/Resources");
    if (!resources.isDictionary()) {
      return fail(error_from_object_layer(kCode, "resources of the page are not a dictionary"));
    }
    return resources;
  });
}

Status set_page_resource(QPDFObjectHandle page, const std::string& category, const std::string& name,
                         QPDFObjectHandle value) {
  auto resources = page_resources_mut(page);
  if (!resources) return fail(std::move(resources.error()));
  return object_layer_call(kCode, [&]() -> Status {
    QPDFObjectHandle entries = resources->getKey(category);
    if (entries.isIndirect()) {
      if (!entries.isDictionary()) {
        return fail(error_from_object_layer(kCode, "resource category " + category + " (" +
                                                       entries.getObjGen().unparse(' ') +
                                                       ") is not a dictionary"));
      }
      // Every page whose resources refer to this category object sees the new entry.
      entries.replaceKey(name, value);
    } else if (entries.isDictionary()) {
      // The copy made by page_resources_mut is shallow, so a direct category in it may still be
      // shared with the ancestor's dictionary. Changing a copy keeps the new name out of the other
      // pages.
      QPDFObjectHandle copy = entries.shallowCopy();
      copy.replaceKey(name, value);
      resources->replaceKey(category, copy);
    } else {
      QPDFObjectHandle created = QPDFObjectHandle::newDictionary();
      created.replaceKey(name, value);
      resources->replaceKey(category, created);
    }
    return {};
  });
}

std::vector<QPDFObjectHandle> page_edit_objects(QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> objects{page};
  QPDFObjectHandle resources = page.getKey("/Resources");
  if (!resources.isDictionary()) {
    auto inherited = inherited_page_attribute(page, "/Resources");
    resources = inherited ? *inherited : QPDFObjectHandle::newNull();
  }
  if (!resources.isDictionary()) return objects;
  if (resources.isIndirect()) objects.push_back(resources);
  // Categories are listed even when the resources are direct or inherited, because a shallow copy
  // keeps their references. With inherited direct resources holding "/Font 7 0 R", the result is
  // the page and object 7.
  for (auto& [category, entries] : resources.ditems()) {
    if (entries.isIndirect()) objects.push_back(entries);
  }
  return objects;
}
