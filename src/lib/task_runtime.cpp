/*
 * Runs queued tasks on a fixed set of threads, which take them in the order they were queued.
 * mutex_ guards the queue and the stopping flag; wake_ tells idle threads that one of them
 * changed.
 */
#include "lib/task_runtime.h"

#include <pthread.h>

TaskRuntime::TaskRuntime(unsigned blocking_threads) {
  for (unsigned i = 0; i < blocking_threads; ++i) {
    threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "pdf-blocking");
      work();
    });
  }
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskRuntime::spawn_blocking(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskRuntime::work() {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // An empty queue here means stopping_ is set. Tasks still queued at shutdown are run first,
      // and the destructor waits for them.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // The task's captures are released below; a reply it owned answers
      // "CANCELLED" from its destructor.
    }
  }
}
