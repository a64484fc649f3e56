/*
 * Walks a name tree level by level and counts the entries of its nodes. The depth limit and the
 * set of visited nodes keep the walk finite in a damaged tree.
 */
#include "pdf/redact/name_tree.h"

#include <unordered_set>
#include <utility>

namespace {

constexpr int kMaxNameTreeDepth = 32;

}  // namespace

std::vector<QPDFObjectHandle> name_tree_nodes(QPDFObjectHandle root) {
  std::vector<QPDFObjectHandle> nodes;
  std::unordered_set<const void*> seen;
  std::vector<QPDFObjectHandle> level{std::move(root)};
  for (int depth = 0; depth <= kMaxNameTreeDepth && !level.empty(); ++depth) {
    std::vector<QPDFObjectHandle> below;
    for (QPDFObjectHandle& node : level) {
      // The object behind the handle serves as identity, which also works for direct dictionaries
      // without an object number.
      if (!node.isDictionary() || !seen.insert(node.getObjectPtr()).second) continue;
      nodes.push_back(node);
      if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray()) {
        for (auto& kid : kids.aitems()) below.push_back(kid);
      }
    }
    level = std::move(below);
  }
  return nodes;
}

uint32_t count_name_tree_entries(QPDFObjectHandle root) {
  uint32_t count = 0;
  for (QPDFObjectHandle& node : name_tree_nodes(std::move(root))) {
    if (QPDFObjectHandle names = node.getKey("/Names"); names.isArray()) {
      // Names and values alternate, so 5 elements make 2 entries.
      count += static_cast<uint32_t>(names.getArrayNItems() / 2);
    }
  }
  return count;
}
