#pragma once
// The running text searches: search id to cancel flag, behind one mutex.
// A search's batches hold a second reference to its flag while the search
// runs; once it has ended, the registry's reference is the only one left.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

using SearchId = uint64_t;
using SearchCancelFlag = std::shared_ptr<std::atomic<bool>>;

class SearchRegistry {
 public:
  // Registers a search. Above kPurgeThreshold entries, cancelled and ended
  // searches are removed first, which bounds the map.
  void add(SearchId id, SearchCancelFlag flag);
  // Removes the entry and sets its flag; an unknown id does nothing.
  void cancel(SearchId id);

  size_t size() const;

  static constexpr size_t kPurgeThreshold = 64;

 private:
  mutable std::mutex mutex_;
  std::map<SearchId, SearchCancelFlag> searches_;
};
