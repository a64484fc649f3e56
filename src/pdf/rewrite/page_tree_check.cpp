#include "pdf/rewrite/page_tree_check.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_view.h"

namespace {

// A node's identity: its object id, or for a direct dictionary the object
// qpdf keeps it in.
using NodeKey = std::pair<QPDFObjGen, const void*>;

NodeKey key_of(QPDFObjectHandle node) {
  if (node.isIndirect()) return {node.getObjGen(), nullptr};
  return {QPDFObjGen(), node.getObjectPtr()};
}

std::string describe(QPDFObjectHandle node) {
  return node.isIndirect() ? "object " + node.getObjGen().unparse(' ') : "a direct page-tree node";
}

// Follows "/Parent" from node until the chain ends or reaches a node already
// known to end; every node met is then known to end.
Status check_parent_chain(QPDFObjectHandle node, std::set<NodeKey>& chains_that_end, std::string_view code) {
  std::set<NodeKey> chain;
  while (node.isDictionary() && !chains_that_end.contains(key_of(node))) {
    if (!chain.insert(key_of(node)).second) {
      return fail(error_from_object_layer(code, "the /Parent chain of the page tree loops at " + describe(node)));
    }
    node = node.getKey("/Parent");
  }
  chains_that_end.insert(chain.begin(), chain.end());
  return {};
}

}  // namespace

Status check_page_tree(QPDF& qpdf, std::string_view code) {
  return object_layer_call(code, [&]() -> Status {
    QPDFObjectHandle root = qpdf.getRoot().getKey("/Pages");
    if (!root.isDictionary()) return fail(error_from_object_layer(code, "the catalog has no page tree"));

    // Depth-first down /Kids. A node on the current path met again is a
    // loop; a node met again elsewhere (shared by two parents) is looked at
    // once.
    struct Visit {
      QPDFObjectHandle node;
      std::vector<QPDFObjectHandle> kids;
      size_t next = 0;
    };
    std::set<NodeKey> on_path;
    std::set<NodeKey> visited;
    std::set<NodeKey> chains_that_end;
    std::vector<Visit> path;

    auto enter = [&](QPDFObjectHandle node) -> Status {
      if (auto chain = check_parent_chain(node, chains_that_end, code); !chain) return chain;
      if (path.size() >= static_cast<size_t>(kMaxPageTreeDepth)) {
        return fail(error_from_object_layer(
            code, "the page tree is deeper than " + std::to_string(kMaxPageTreeDepth) + " levels"));
      }
      visited.insert(key_of(node));
      on_path.insert(key_of(node));
      QPDFObjectHandle kids = node.getKey("/Kids");
      path.push_back({node, kids.isArray() ? kids.getArrayAsVector() : std::vector<QPDFObjectHandle>{}, 0});
      return {};
    };

    if (auto entered = enter(root); !entered) return entered;
    while (!path.empty()) {
      Visit& current = path.back();
      if (current.next == current.kids.size()) {
        on_path.erase(key_of(current.node));
        path.pop_back();
        continue;
      }
      QPDFObjectHandle kid = current.kids[current.next++];
      if (!kid.isDictionary()) {
        const std::string what = kid.isIndirect()
                                     ? "name " + describe(kid) + ", which is missing or not a dictionary"
                                     : "hold something other than a dictionary";
        return fail(error_from_object_layer(code, "the /Kids of " + describe(current.node) + " " + what));
      }
      if (on_path.contains(key_of(kid))) {
        return fail(error_from_object_layer(code, "the /Kids of the page tree loop at " + describe(kid)));
      }
      if (visited.contains(key_of(kid))) continue;
      if (auto entered = enter(kid); !entered) return entered;
    }
    return {};
  });
}

Status check_open_page_tree(Engine& engine, DocumentId id, std::string_view code) {
  auto view = load_object_view(engine, id);
  if (view) return check_page_tree((*view)->qpdf(), code);
  // PDFium opened it, the object level cannot: a document whose strings
  // and streams qpdf cannot decrypt (attachments encrypted under another
  // password). The edit goes ahead unchecked, as it always did.
  if (view.error().code == "PDF_PARSE_FAILED") return {};
  return fail(std::move(view.error()));
}

Status check_same_page_count(size_t object_level_pages, uint32_t pdfium_pages) {
  if (object_level_pages == pdfium_pages) return {};
  return fail(error_from_object_layer("PDF_REWRITE_FAILED", "the page tree holds " +
                                                                std::to_string(object_level_pages) +
                                                                " pages where PDFium counts " +
                                                                std::to_string(pdfium_pages)));
}
