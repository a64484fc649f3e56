#include "pdf/pages/foreign_pages.h"

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf/forms/annotation_disposal.h"
#include "pdf/pages/copied_form_resources.h"
#include "pdf/pages/copied_optional_content.h"
#include "pdf/pages/page_destinations.h"

namespace {

// Copied streams read their data lazily, from the source document or from
// another copy that the form-field fixing then leaves unreferenced; the
// writer nulls unreferenced objects before it writes, so every stream made
// by the copy takes its (still encoded) data into memory now.
void take_copied_stream_data(QPDF& target, int highest_before) {
  for (QPDFObjectHandle& object : target.getAllObjects()) {
    if (object.getObjectID() <= highest_before || !object.isStream()) continue;
    QPDFObjectHandle dict = object.getDict();
    object.replaceStreamData(object.getRawStreamData(), dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
  }
}

// Points references among the annotations ("/Popup", a pop-up's
// "/Parent", a reply's "/IRT") that lead to one of the before objects at
// the after object in the same place.
void relink_annotations(const std::vector<QPDFObjectHandle>& before, const std::vector<QPDFObjectHandle>& after) {
  std::map<QPDFObjGen, QPDFObjectHandle> moved;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].isIndirect()) moved.emplace(before[i].getObjGen(), after[i]);
  }
  for (QPDFObjectHandle annotation : after) {
    if (!annotation.isDictionary()) continue;
    for (const char* key : {"/Popup", "/Parent", "/IRT"}) {
      QPDFObjectHandle target = annotation.getKey(key);
      if (!target.isIndirect()) continue;
      if (auto found = moved.find(target.getObjGen()); found != moved.end()) annotation.replaceKey(key, found->second);
    }
  }
}

std::vector<QPDFObjectHandle> array_items(QPDFObjectHandle array) {
  return array.isArray() ? array.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

// Gives the copied pages annotations of their own and brings their form
// fields into target's AcroForm (renamed where a name is taken there). The
// annotations of all pages go through one transformAnnotations call, so
// that a field tree spread over several pages comes across once; fixing
// page by page copies the whole tree again for every page and renames each
// later copy ("name+1"). qpdf hands back one new annotation for each one it
// is given, in order (streams are not given); should it not, the pages are
// fixed one by one instead. The copies from addPage stay unreferenced, and
// references among the new annotations that still lead to them are
// pointed at the new ones. Source's "/DR" is held out of the copy and
// merged afterwards, so that qpdf renames no font of a copied appearance.
void copy_page_annotations(QPDF& target, QPDF& source, std::vector<QPDFObjectHandle>& originals,
                           std::vector<QPDFObjectHandle>& copies) {
  QPDFAcroFormDocumentHelper source_forms(source);
  QPDFAcroFormDocumentHelper target_forms(target);
  QPDFObjectHandle given = QPDFObjectHandle::newArray();
  std::vector<QPDFObjectHandle> first_copies;
  std::vector<std::optional<size_t>> counts;  // per page; none without an /Annots array
  for (size_t i = 0; i < originals.size(); ++i) {
    QPDFObjectHandle annots = originals[i].getKey("/Annots");
    if (!annots.isArray()) {
      counts.emplace_back();
      continue;
    }
    std::vector<QPDFObjectHandle> items = annots.getArrayAsVector();
    const std::vector<QPDFObjectHandle> copied = array_items(copies[i].getKey("/Annots"));
    size_t count = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].isStream()) continue;
      given.appendItem(items[k]);
      first_copies.push_back(k < copied.size() ? copied[k] : QPDFObjectHandle::newNull());
      ++count;
    }
    counts.emplace_back(count);
  }
  if (given.getArrayNItems() == 0) return;

  HeldDefaultResources held_resources(source);
  std::vector<QPDFObjectHandle> new_annots;
  std::vector<QPDFObjectHandle> new_fields;
  std::set<QPDFObjGen> old_fields;
  target_forms.transformAnnotations(given, new_annots, new_fields, old_fields, QPDFMatrix(), &source, &source_forms);
  if (new_annots.size() != first_copies.size()) {
    std::set<QPDFObjGen> added_fields;
    for (size_t i = 0; i < originals.size(); ++i) {
      const std::vector<QPDFObjectHandle> before = array_items(copies[i].getKey("/Annots"));
      target_forms.fixCopiedAnnotations(copies[i], originals[i], source_forms, &added_fields);
      relink_annotations(before, array_items(copies[i].getKey("/Annots")));
    }
    held_resources.merge_into(target, added_fields);
    return;
  }
  size_t at = 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    if (!counts[i]) continue;
    const auto first = new_annots.begin() + static_cast<std::ptrdiff_t>(at);
    copies[i].replaceKey("/Annots", QPDFObjectHandle::newArray({first, first + static_cast<std::ptrdiff_t>(*counts[i])}));
    at += *counts[i];
  }
  target_forms.addAndRenameFormFields(new_fields);
  std::set<QPDFObjGen> added_fields;
  for (const QPDFObjectHandle& field : new_fields) added_fields.insert(field.getObjGen());
  held_resources.merge_into(target, added_fields);
  relink_annotations(first_copies, new_annots);
}

// Widgets the copy brought into target's form that no copied page shows:
// the copy takes each copied widget's whole field tree, with the widgets of
// every other page of the source under it. Only objects the copy made
// (numbered above highest_before) are taken.
std::set<QPDFObjGen> unplaced_widgets(QPDF& target, int highest_before, const std::vector<QPDFObjectHandle>& copies) {
  std::set<QPDFObjGen> placed;
  for (QPDFObjectHandle page : copies) {
    for (QPDFObjectHandle annotation : array_items(page.getKey("/Annots"))) {
      if (annotation.isIndirect()) placed.insert(annotation.getObjGen());
    }
  }
  std::set<QPDFObjGen> unplaced;
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle form = target.getRoot().getKey("/AcroForm");
  std::vector<QPDFObjectHandle> pending =
      form.isDictionary() ? array_items(form.getKey("/Fields")) : std::vector<QPDFObjectHandle>{};
  while (!pending.empty()) {
    QPDFObjectHandle node = pending.back();
    pending.pop_back();
    if (!node.isIndirect() || !node.isDictionary() || !seen.insert(node.getObjGen()).second) continue;
    const std::vector<QPDFObjectHandle> kids = array_items(node.getKey("/Kids"));
    pending.insert(pending.end(), kids.begin(), kids.end());
    if (node.getObjectID() > highest_before && kids.empty() && node.getKey("/Subtype").isNameAndEquals("/Widget") &&
        !placed.contains(node.getObjGen())) {
      unplaced.insert(node.getObjGen());
    }
  }
  return unplaced;
}

}  // namespace

std::vector<QPDFObjectHandle> copy_foreign_pages(QPDF& target, QPDF& source,
                                                 std::span<const uint32_t> indices) {
  source.pushInheritedAttributesToPage();
  const std::vector<QPDFObjectHandle> pages = source.getAllPages();
  std::vector<uint32_t> wanted(indices.begin(), indices.end());
  if (wanted.empty()) {
    for (uint32_t index = 0; index < pages.size(); ++index) wanted.push_back(index);
  }
  mark_destinations_for_copy(source, wanted);

  const int highest_before = static_cast<int>(target.getObjectCount());
  std::vector<QPDFObjectHandle> originals;
  std::vector<QPDFObjectHandle> copies;
  copies.reserve(wanted.size());
  for (const uint32_t index : wanted) {
    if (index >= pages.size()) {
      throw std::runtime_error("page " + std::to_string(index) + " is not in the document it is copied from");
    }
    // addPage copies a page of another document (with every object it
    // uses) and appends the copy; the copy is the last page afterwards.
    target.addPage(pages[index], false);
    originals.push_back(pages[index]);
    copies.push_back(target.getAllPages().back());
  }
  copy_page_annotations(target, source, originals, copies);
  std::map<uint32_t, QPDFObjectHandle> copy_of;
  for (size_t i = 0; i < wanted.size(); ++i) copy_of.emplace(wanted[i], copies[i]);
  resolve_copied_destinations(target, highest_before, copies, copy_of);
  dispose_annotations(target, unplaced_widgets(target, highest_before, copies));
  carry_optional_content(target, source, copies);
  take_copied_stream_data(target, highest_before);
  return copies;
}

std::vector<QPDFObjectHandle> copy_all_foreign_pages(QPDF& target, QPDF& source, uint32_t shown_pages,
                                                     std::string_view file_name) {
  const size_t read = source.getAllPages().size();
  if (read != shown_pages) {
    throw std::runtime_error("the page tree of " + std::string(file_name) + " holds " + std::to_string(read) +
                             " pages where PDFium shows " + std::to_string(shown_pages));
  }
  return copy_foreign_pages(target, source, {});
}
