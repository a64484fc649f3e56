#pragma once
// A background job's engine reads of numbered steps, taken in order while the
// engine already works on the next ones: while the worker handles step i,
// step i + 1 runs and step i + 2 waits in the queue, so the engine neither
// waits for the worker's own work nor for its wake-up between two steps.
//
// The cancel flag is checked before each step is handed out, exactly where a
// job that read one step at a time would check before each read, so the
// worker sees the same answers and sends the same events: a cancel seen
// before step s makes next() answer "CANCELLED" for s, even when s was
// already read ahead. No step is queued after a cancel was seen. An abandoned
// read ahead leaves its queued steps to run out; whatever they write must be
// owned by the steps themselves.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "lib/command_error.h"
#include "pdf/engine/engine_call.h"
#include "pdf/jobs/job_worker.h"

template <class T>
class EngineReadAhead {
 public:
  using Work = std::move_only_function<Result<T>(Engine&)>;
  // Steps queued beyond the one the worker holds.
  static constexpr size_t kDepth = 2;

  // work_of(s) makes the engine work of step s, for s below steps.
  EngineReadAhead(JobContext& job, uint8_t priority, size_t steps, std::function<Work(size_t)> work_of)
      : job_(job), priority_(priority), steps_(steps), work_of_(std::move(work_of)) {}

  // The answer of the next step, in order; "CANCELLED" once a cancel was
  // seen before it. Call at most `steps` times.
  Result<T> next() {
    if (!cancel_error_) {
      if (auto cancelled = job_.check_cancelled(); !cancelled) cancel_error_ = std::move(cancelled.error());
    }
    if (cancel_error_) return fail(*cancel_error_);
    queue_ahead();
    if (pending_.empty()) return fail(cancel_error_.value_or(command_error("CANCELLED")));
    auto answer = std::move(pending_.front());
    pending_.pop_front();
    queue_ahead();
    return answer.get();
  }

 private:
  void queue_ahead() {
    while (!cancel_error_ && queued_ < steps_ && pending_.size() < kDepth) {
      if (auto cancelled = job_.check_cancelled(); !cancelled) {
        cancel_error_ = std::move(cancelled.error());
        return;
      }
      pending_.push_back(queue_on_engine(job_.queue(), priority_, work_of_(queued_++)));
    }
  }

  JobContext& job_;
  uint8_t priority_;
  size_t steps_;
  std::function<Work(size_t)> work_of_;
  size_t queued_ = 0;
  std::deque<std::future<Result<T>>> pending_;
  std::optional<CommandError> cancel_error_;
};
