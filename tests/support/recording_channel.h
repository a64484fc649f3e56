#pragma once
// An event channel for in-process tests: keeps every event and lets the test
// wait for the final one ("done", "failed" or "cancelled").

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "commands/channel.h"

class RecordingChannel : public EventChannel {
 public:
  void send(Json event) override {
    {
      std::lock_guard lock(mutex_);
      const auto type = event.value("type", std::string());
      finished_ = finished_ || type == "done" || type == "failed" || type == "cancelled";
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }

  // Waits (at most a generous minute) for a final event; false on time-out.
  bool wait_final() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return finished_; });
  }

  std::vector<Json> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> events_;
  bool finished_ = false;
};
