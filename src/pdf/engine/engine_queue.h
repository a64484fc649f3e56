#pragma once
// The engine's job queue. Any thread queues closures; the engine thread takes
// them one at a time: lowest priority value first; among equals the newest
// for priorities 1 and 2 (renders: the page just scrolled to wins) and the
// oldest for 0 and 3. Render jobs carry a ticket by which they can be
// withdrawn while they wait.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "pdf/engine/engine.h"

using RenderTicket = uint64_t;

inline constexpr uint8_t kPriorityCommand = 0;
inline constexpr uint8_t kPriorityVisible = 1;
inline constexpr uint8_t kPriorityPrefetch = 2;
inline constexpr uint8_t kPriorityBackground = 3;

struct EngineJob {
  std::optional<RenderTicket> ticket;
  // Run once on the engine thread. Dropping it unrun drops whatever reply it
  // captured, which answers "CANCELLED".
  std::move_only_function<void(Engine&)> job;
  uint64_t seq = 0;
  uint8_t priority = 0;
};

class EngineQueue {
 public:
  void submit(uint8_t priority, std::optional<RenderTicket> ticket,
              std::move_only_function<void(Engine&)> job);
  // Removes every queued job whose ticket is listed; returns how many.
  uint64_t withdraw(std::span<const RenderTicket> tickets);
  // Blocks until a job is queued, then removes and returns the one to run.
  EngineJob take_next();
  // Number of jobs waiting (for tests and diagnostics).
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<EngineJob> jobs_;
  uint64_t seq_ = 0;
};
