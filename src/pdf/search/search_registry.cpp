/*
 * Keeps the cancel flags of searches by id, with each access under the mutex.
 */
#include "pdf/search/search_registry.h"

void SearchRegistry::add(SearchId id, SearchCancelFlag flag) {
  std::lock_guard lock(mutex_);
  if (searches_.size() > kPurgeThreshold) {
    std::erase_if(searches_, [](const auto& entry) {
      // A use count of 1 means that only the map still holds the flag, so no batch is left to read
      // it.
      return entry.second->load() || entry.second.use_count() == 1;
    });
  }
  searches_[id] = std::move(flag);
}

void SearchRegistry::cancel(SearchId id) {
  std::lock_guard lock(mutex_);
  auto found = searches_.find(id);
  if (found == searches_.end()) return;
  found->second->store(true);
  searches_.erase(found);
}

size_t SearchRegistry::size() const {
  std::lock_guard lock(mutex_);
  return searches_.size();
}
