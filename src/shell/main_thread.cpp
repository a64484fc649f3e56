/*
 * Collects work under a lock and runs it in batches from an idle source on the default main
 * context.
 */
#include "shell/main_thread.h"

#include <glib.h>

std::shared_ptr<MainThreadQueue> MainThreadQueue::create() {
  return std::shared_ptr<MainThreadQueue>(new MainThreadQueue());
}

void MainThreadQueue::post(std::move_only_function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
    // One source serves the whole batch: three posts before a drain add one source, which runs all
    // three.
    if (scheduled_) return;
    scheduled_ = true;
  }
  // The idle source keeps the queue alive until it has run.
  auto* keep = new std::shared_ptr<MainThreadQueue>(shared_from_this());
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<MainThreadQueue>*>(data))->drain();
        return G_SOURCE_REMOVE;
      },
      keep, [](gpointer data) { delete static_cast<std::shared_ptr<MainThreadQueue>*>(data); });
}

void MainThreadQueue::drain() {
  std::deque<std::move_only_function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch out lets work run without the lock, so it may post again; that lands in a
    // new batch.
    batch.swap(pending_);
    scheduled_ = false;
  }
  for (auto& work : batch) {
    try {
      work();
    } catch (...) {
      // Nothing posted here may end the process.
    }
  }
}
