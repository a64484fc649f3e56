#include "pdf/rewrite/page_document.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/rewrite/appended_update.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

// What of a page draws it; its other entries (annotations, actions,
// threads, the structure tree's key) are kept as they are but not followed.
constexpr std::array<std::string_view, 10> kDrawnKeys = {"/Resources", "/Contents", "/MediaBox", "/CropBox",
                                                         "/Rotate",    "/Group",    "/UserUnit", "/BleedBox",
                                                         "/TrimBox",   "/ArtBox"};
// What a page-tree node hands down to its pages.
constexpr std::array<std::string_view, 4> kInheritedKeys = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
// Page-tree nodes above a page, at most (as inherited_page_attribute).
constexpr int kMaxAncestors = 64;
// A loop of direct objects made by code ends here.
constexpr int kMaxNesting = 500;

bool is_page_node(QPDFObjectHandle object) {
  if (!object.isDictionary()) return false;
  QPDFObjectHandle type = object.getKey("/Type");
  return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages");
}

// The objects reached from the values of a page, its page-tree nodes and
// what draws it, gathered without going into other pages.
class DrawnObjects {
 public:
  void add_page(QPDFObjectHandle page) {
    take(page);
    follow_keys(page, kDrawnKeys);
    QPDFObjectHandle node = page.getKey("/Parent");
    for (int depth = 0; depth < kMaxAncestors && node.isIndirect() && node.isDictionary(); ++depth) {
      if (!take(node)) break;
      follow_keys(node, kInheritedKeys);
      node = node.getKey("/Parent");
    }
  }

  const std::vector<QPDFObjectHandle>& objects() const { return objects_; }

  // The objects those refer to that were not taken, by id.
  std::set<QPDFObjGen> left_out() const {
    std::set<QPDFObjGen> left;
    for (const QPDFObjectHandle& object : objects_) gather_left_out(object, left, 0);
    return left;
  }

 private:
  bool take(QPDFObjectHandle object) {
    if (!taken_.insert(object.getObjGen()).second) return false;
    objects_.push_back(object);
    return true;
  }

  template <size_t N>
  void follow_keys(QPDFObjectHandle dictionary, const std::array<std::string_view, N>& keys) {
    for (std::string_view key : keys) follow(dictionary.getKey(std::string(key)), 0);
  }

  // Everything value reaches, but no page or page-tree node.
  void follow(QPDFObjectHandle value, int depth) {
    if (depth > kMaxNesting) return;
    if (value.isIndirect()) {
      if (taken_.contains(value.getObjGen()) || value.isNull() || is_page_node(value)) return;
      take(value);
    }
    QPDFObjectHandle container = value.isStream() ? value.getDict() : value;
    if (container.isArray()) {
      for (auto& item : container.aitems()) follow(item, depth + 1);
    } else if (container.isDictionary()) {
      for (auto& [key, item] : container.ditems()) follow(item, depth + 1);
    }
  }

  void gather_left_out(QPDFObjectHandle value, std::set<QPDFObjGen>& left, int depth) const {
    if (depth > kMaxNesting) return;
    if (depth > 0 && value.isIndirect()) {
      if (!taken_.contains(value.getObjGen())) left.insert(value.getObjGen());
      return;
    }
    QPDFObjectHandle container = value.isStream() ? value.getDict() : value;
    if (container.isArray()) {
      for (auto& item : container.aitems()) gather_left_out(item, left, depth + 1);
    } else if (container.isDictionary()) {
      for (auto& [key, item] : container.ditems()) gather_left_out(item, left, depth + 1);
    }
  }

  std::set<QPDFObjGen> taken_;
  std::vector<QPDFObjectHandle> objects_;
};

}  // namespace

Result<PageDocument> page_document(const ObjectDocument& document, uint32_t page) {
  // The page document's bytes, the page's id and the highest number.
  using Written = std::tuple<SharedBytes, QPDFObjGen, int>;
  auto written = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<Written> {
    QPDF& qpdf = document.qpdf();
    const std::vector<QPDFObjectHandle>& pages = qpdf.getAllPages();
    QPDFObjectHandle page_object = page < pages.size() ? pages[page] : QPDFObjectHandle::newNull();
    if (!page_object.isDictionary()) {
      return fail(error_with_message("PDF_REWRITE_FAILED", "the page is missing from the page tree"));
    }
    DrawnObjects drawn;
    drawn.add_page(page_object);
    // The highest number of the document: its cross-reference table's
    // (counting objects would read them all).
    int highest = 0;
    for (const auto& [id, entry] : qpdf.getXRefTable()) highest = std::max(highest, id.getObj());
    if (QPDFObjectHandle size = qpdf.getTrailer().getKey("/Size"); size.isInteger()) {
      highest = std::max(highest, size.getIntValueAsInt() - 1);
    }
    const std::set<QPDFObjGen> left_out = drawn.left_out();
    if (!left_out.empty()) highest = std::max(highest, left_out.rbegin()->getObj());
    // The catalog and the page-tree node that hold the page alone, numbered
    // above the document's objects in a document of their own (they are
    // never written back).
    QPDF scratch;
    scratch.emptyPDF();
    const QPDFObjGen catalog_id(highest + 1, 0), pages_id(highest + 2, 0);
    scratch.replaceObject(pages_id, QPDFObjectHandle::parse(&scratch, "<< /Type /Pages /Count 1 /Kids [" +
                                                                         page_object.getObjGen().unparse(' ') +
                                                                         " R] >>"));
    QPDFObjectHandle catalog = QPDFObjectHandle::parse("<< /Type /Catalog >>");
    catalog.replaceKey("/Pages", scratch.getObject(pages_id));
    scratch.replaceObject(catalog_id, catalog);
    std::vector<QPDFObjectHandle> objects = drawn.objects();
    // What the taken objects refer to and the page document leaves out is an
    // empty dictionary there, not nothing: qpdf drops a dictionary's entry
    // whose reference leads to no object, and the entry must stay as it was
    // when the page's dictionary is written back.
    for (const QPDFObjGen& id : left_out) {
      scratch.replaceObject(id, QPDFObjectHandle::newDictionary());
      objects.push_back(scratch.getObject(id));
    }
    objects.push_back(scratch.getObject(catalog_id));
    objects.push_back(scratch.getObject(pages_id));
    QPDFObjectHandle trailer = QPDFObjectHandle::newDictionary();
    trailer.replaceKey("/Root", scratch.getObject(catalog_id));
    auto file = file_of_objects(objects, trailer);
    if (!file) return fail(std::move(file.error()));
    return Written{std::move(*file), page_object.getObjGen(), highest + 2};
  });
  if (!written) return fail(std::move(written.error()));
  auto& [bytes, page_id, highest] = *written;
  auto loaded = load_for_update(bytes, std::nullopt);
  if (!loaded) return fail(std::move(loaded.error()));
  auto page_object = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<QPDFObjectHandle> {
    return loaded->qpdf().getObject(page_id);
  });
  if (!page_object) return fail(std::move(page_object.error()));
  return PageDocument{.objects = std::move(*loaded), .page = *page_object, .highest_number = highest};
}
