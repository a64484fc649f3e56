#pragma once
// Hands work from any thread to the GTK main context. Work posted from one
// thread runs in the order it was posted; work posted from several threads
// runs in the order the posts took the queue's lock.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class MainThreadQueue : public std::enable_shared_from_this<MainThreadQueue> {
 public:
  static std::shared_ptr<MainThreadQueue> create();

  // Queues work for the default GTK main context. Thread-safe. An exception
  // escaping the work is swallowed.
  void post(std::move_only_function<void()> work);

 private:
  MainThreadQueue() = default;
  void drain();

  std::mutex mutex_;
  std::deque<std::move_only_function<void()>> pending_;
  bool scheduled_ = false;
};
