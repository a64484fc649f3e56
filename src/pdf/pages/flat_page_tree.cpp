/*
 * Replaces a page tree of any depth with a single root node whose kids are the pages themselves.
 * Each page first takes over what it inherited and is then attached to the root; the root's list
 * and count are written only after every page has passed.
 */
#include "pdf/pages/flat_page_tree.h"

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

constexpr const char* kInheritedKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

}  // namespace

void take_inherited_attributes(QPDFObjectHandle page) {
  for (const char* key : kInheritedKeys) {
    if (page.hasKey(key)) continue;
    if (auto value = inherited_page_attribute(page, key)) page.replaceKey(key, *value);
  }
}

Status write_flat_page_tree(QPDF& qpdf, const std::vector<QPDFObjectHandle>& pages) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    if (!root.isIndirect() || !root.isDictionary()) {
      return fail(error_from_object_layer("PDF_REWRITE_FAILED",
                                          "the catalog's /Pages entry is not a reference to a dictionary"));
    }
    for (QPDFObjectHandle page : pages) {
      if (!page.isDictionary()) {
        return fail(error_from_object_layer("PDF_REWRITE_FAILED",
                                            "page object " + page.getObjGen().unparse(' ') + " is not a dictionary"));
      }
      // Must come before "/Parent" is replaced, because inherited values are found through the old
      // parent, which the page loses in the next step.
      take_inherited_attributes(page);
      page.replaceKey("/Parent", root);
    }

    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const QPDFObjectHandle& page : pages) kids.appendItem(page);
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    root.removeKey("/Parent");
    // qpdf keeps its own list of the pages, which does not follow direct changes to "/Kids" until
    // it is refreshed.
    qpdf.updateAllPagesCache();
    return {};
  });
}
