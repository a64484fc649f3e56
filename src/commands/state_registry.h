#pragma once
// The shared states registered at start-up and handed to commands by type
// (the engine handle, the library, the opened-files queue). Registration
// happens before the first command; lookups afterwards only read.

#include <any>
#include <map>
#include <memory>
#include <typeindex>

class StateRegistry {
 public:
  template <class T>
  void put(std::shared_ptr<T> state) {
    states_[std::type_index(typeid(T))] = std::move(state);
  }

  template <class T>
  std::shared_ptr<T> get() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(found->second);
  }

 private:
  std::map<std::type_index, std::any> states_;
};
