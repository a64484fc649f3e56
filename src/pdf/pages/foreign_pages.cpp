#include "pdf/pages/foreign_pages.h"

#include <map>
#include <stdexcept>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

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

// Fixing the copied fields gives the page fresh copies of its annotations,
// one for one and in order, but references among them ("/Popup", a
// pop-up's "/Parent", a reply's "/IRT") still lead to the copies made
// before: they are pointed at the page's own annotations again.
void relink_page_annotations(const std::vector<QPDFObjectHandle>& before, QPDFObjectHandle page) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) return;
  const std::vector<QPDFObjectHandle> after = annots.getArrayAsVector();
  if (after.size() != before.size()) return;
  std::map<QPDFObjGen, QPDFObjectHandle> moved;
  for (size_t i = 0; i < before.size(); ++i) {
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

}  // namespace

std::vector<QPDFObjectHandle> copy_foreign_pages(QPDF& target, QPDF& source,
                                                 std::span<const uint32_t> indices) {
  source.pushInheritedAttributesToPage();
  const std::vector<QPDFObjectHandle> pages = source.getAllPages();
  std::vector<uint32_t> wanted(indices.begin(), indices.end());
  if (wanted.empty()) {
    for (uint32_t index = 0; index < pages.size(); ++index) wanted.push_back(index);
  }

  const int highest_before = static_cast<int>(target.getObjectCount());
  QPDFAcroFormDocumentHelper source_forms(source);
  QPDFAcroFormDocumentHelper target_forms(target);
  std::vector<QPDFObjectHandle> copies;
  copies.reserve(wanted.size());
  for (const uint32_t index : wanted) {
    if (index >= pages.size()) {
      throw std::runtime_error("page " + std::to_string(index) + " is not in the document it is copied from");
    }
    // addPage copies a page of another document (with every object it
    // uses) and appends the copy; the copy is the last page afterwards.
    target.addPage(pages[index], false);
    QPDFObjectHandle copy = target.getAllPages().back();
    QPDFObjectHandle annots = copy.getKey("/Annots");
    const std::vector<QPDFObjectHandle> first_copies =
        annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
    target_forms.fixCopiedAnnotations(copy, pages[index], source_forms);
    relink_page_annotations(first_copies, copy);
    copies.push_back(copy);
  }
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
