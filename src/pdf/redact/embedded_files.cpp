/*
 * Finds file specifications that carry embedded or related files and strips those files from them.
 * Name trees are read node by node, while annotations are searched by a recursive walk through
 * whatever they lead to. Objects are told apart by address, so direct ones, which have no object
 * number, are covered too.
 */
#include "pdf/redact/embedded_files.h"

#include <utility>

#include "pdf/redact/name_tree.h"

namespace {

// Beyond this nesting the walk stops (a file made to exhaust the stack).
constexpr int kMaxWalkDepth = 64;

bool carries_files(QPDFObjectHandle dict) { return dict.hasKey("/EF") || dict.hasKey("/RF"); }

bool is_page_tree_node(QPDFObjectHandle dict) {
  QPDFObjectHandle type = dict.getKey("/Type");
  return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages");
}

bool leads_away(const std::string& key) { return key == "/P" || key == "/Parent" || key == "/Popup" || key == "/IRT"; }

class FileSpecWalk {
 public:
  void visit(QPDFObjectHandle value, int depth) {
    if (depth > kMaxWalkDepth) return;
    // Done before the identity check, so a stream is remembered by its dictionary.
    if (value.isStream()) value = value.getDict();
    if (!value.isDictionary() && !value.isArray()) return;
    if (!seen_.insert(value.getObjectPtr()).second) return;
    if (value.isArray()) {
      for (auto& item : value.aitems()) visit(item, depth + 1);
      return;
    }
    // A link's destination leads to a page, and from there the walk would reach content that has
    // nothing to do with the annotation.
    if (is_page_tree_node(value)) return;
    if (carries_files(value)) {
      found_.push_back(value);
      return;
    }
    for (const std::string& key : value.getKeys()) {
      if (!leads_away(key)) visit(value.getKey(key), depth + 1);
    }
  }

  // Callable only on a walk that is given up, since it moves the list out.
  std::vector<QPDFObjectHandle> found() && { return std::move(found_); }

 private:
  std::set<const void*> seen_;
  std::vector<QPDFObjectHandle> found_;
};

}  // namespace

FileSpecSet name_tree_file_specs(QPDFObjectHandle tree) {
  FileSpecSet out;
  for (QPDFObjectHandle& node : name_tree_nodes(tree)) {
    QPDFObjectHandle names = node.getKey("/Names");
    if (!names.isArray()) continue;
    const int count = names.getArrayNItems();
    // "/Names" alternates key and value, so values sit at 1, 3, 5 and so on. With 5 entries, 1 and
    // 3 are read and the last key, which has no value, is ignored.
    for (int i = 1; i < count; i += 2) {
      QPDFObjectHandle value = names.getArrayItem(i);
      if (value.isDictionary()) out.insert(value.getObjectPtr());
    }
  }
  return out;
}

std::vector<QPDFObjectHandle> annotation_file_specs(const std::vector<QPDFObjectHandle>& annotations) {
  // One walk for all annotations: a file specification that two of them share is found once.
  FileSpecWalk walk;
  for (QPDFObjectHandle annotation : annotations) {
    if (!annotation.isDictionary()) continue;
    // The annotation itself is entered key by key: its own "/P" and
    // "/Popup" lead back to the page and to another annotation.
    for (const std::string& key : annotation.getKeys()) {
      if (!leads_away(key)) walk.visit(annotation.getKey(key), 1);
    }
  }
  return std::move(walk).found();
}

void drop_embedded_files(QPDFObjectHandle file_spec) {
  // Only the entries go; the specification stays in place, so references to it remain valid.
  file_spec.removeKey("/EF");
  file_spec.removeKey("/RF");
}
