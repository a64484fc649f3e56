#pragma once
// The asynchronous side of the command layer: a small pool of threads for
// blocking work (reading a file before it goes to the engine, small file
// stores). Command bodies never wait on a pool thread for the engine: they
// hand the engine a job whose completion replies to the caller.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned blocking_threads = 4);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs task on a pool thread. An exception escaping the task is swallowed
  // after the task's captures (and so any reply handle it owned) are dropped.
  void spawn_blocking(std::move_only_function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
