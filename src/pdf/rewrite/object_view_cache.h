#pragma once
// The engine's cache of shared read-only object-level parses of open
// documents (see load_object_view): at most two, the most recently added
// first, each keyed by document id and revision. Engine thread only.

#include <cstdint>
#include <memory>
#include <vector>

class ObjectDocument;

using ObjectView = std::shared_ptr<const ObjectDocument>;

struct ObjectViewCache {
  static constexpr size_t kCapacity = 2;

  struct Entry {
    uint64_t revision = 0;
    uint32_t document = 0;
    ObjectView view;
  };
  std::vector<Entry> entries;
};
