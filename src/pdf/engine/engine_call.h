#pragma once
// Running work on the engine thread and getting its result back.
//
// submit_engine_task: the result is handed to a completion callback on the
// engine thread; nothing waits. If the job is withdrawn, or throws, the
// completion receives "CANCELLED". Command bodies use answer_on_engine
// (commands/engine_command.h), which is built on it.
//
// run_on_engine: for worker threads of background jobs, which block until
// the engine has answered; queue_on_engine: the same without the wait.

#include <future>
#include <optional>
#include <utility>

#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/engine/engine_handle.h"

// Calls its function exactly once: with a value, or with "CANCELLED" when it
// is destroyed without one.
template <class T>
class Completion {
 public:
  explicit Completion(std::move_only_function<void(Result<T>)> done) : done_(std::move(done)) {}
  Completion(Completion&& other) noexcept : done_(std::move(other.done_)) { other.done_ = nullptr; }
  Completion& operator=(Completion&&) = delete;
  ~Completion() {
    if (done_) done_(fail(command_error("CANCELLED")));
  }
  void operator()(Result<T> value) {
    auto done = std::move(done_);
    done_ = nullptr;
    done(std::move(value));
  }

 private:
  std::move_only_function<void(Result<T>)> done_;
};

template <class T, class Work, class Done>
void submit_engine_task(EngineQueue& queue, uint8_t priority, std::optional<RenderTicket> ticket,
                        Work work, Done done) {
  queue.submit(priority, ticket,
               [work = std::move(work), completion = Completion<T>(std::move(done))](
                   Engine& engine) mutable { completion(work(engine)); });
}

// Queues work on the engine and returns at once; the future holds its
// outcome ("CANCELLED" when the job is dropped). For workers that read ahead.
template <class Work>
auto queue_on_engine(EngineQueue& queue, uint8_t priority, Work work)
    -> std::future<std::invoke_result_t<Work&, Engine&>> {
  using Outcome = std::invoke_result_t<Work&, Engine&>;
  using Value = typename Outcome::value_type;
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  submit_engine_task<Value>(queue, priority, std::nullopt, std::move(work),
                            [promise = std::move(promise)](Outcome outcome) mutable {
                              promise.set_value(std::move(outcome));
                            });
  return future;
}

// Blocks the calling (non-engine) thread until work has run on the engine.
template <class Work>
auto run_on_engine(EngineQueue& queue, uint8_t priority, Work work)
    -> std::invoke_result_t<Work&, Engine&> {
  return queue_on_engine(queue, priority, std::move(work)).get();
}
