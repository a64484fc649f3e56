/*
 * Keeps waiting jobs in one unsorted vector guarded by mutex_. Submitting appends a job with a
 * rising number and wakes a waiting taker; taking searches the whole vector for the best job.
 * Withdrawing reaches only ticketed jobs that have not been taken yet.
 */
#include "pdf/engine/engine_queue.h"

#include <algorithm>

namespace {

bool better_than(const EngineJob& candidate, const EngineJob& best) {
  if (candidate.priority != best.priority) return candidate.priority < best.priority;
  // With jobs 5 and 9 waiting at priority 1, 9 runs first; at priority 0, 5 does.
  const bool newest_first = candidate.priority == 1 || candidate.priority == 2;
  return newest_first ? candidate.seq > best.seq : candidate.seq < best.seq;
}

}  // namespace

void EngineQueue::submit(uint8_t priority, std::optional<RenderTicket> ticket,
                         std::move_only_function<void(Engine&)> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(EngineJob{ticket, std::move(job), ++seq_, priority});
  }
  wake_.notify_one();
}

uint64_t EngineQueue::withdraw(std::span<const RenderTicket> tickets) {
  std::vector<EngineJob> withdrawn;
  {
    std::lock_guard lock(mutex_);
    auto keep_end = std::stable_partition(jobs_.begin(), jobs_.end(), [&](const EngineJob& job) {
      return !job.ticket || std::find(tickets.begin(), tickets.end(), *job.ticket) == tickets.end();
    });
    std::move(keep_end, jobs_.end(), std::back_inserter(withdrawn));
    jobs_.erase(keep_end, jobs_.end());
  }
  // Dropped outside the lock: their replies answer "CANCELLED" as they go.
  return withdrawn.size();
}

EngineJob EngineQueue::take_next() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return !jobs_.empty(); });
  size_t best = 0;
  for (size_t i = 1; i < jobs_.size(); ++i) {
    if (better_than(jobs_[i], jobs_[best])) best = i;
  }
  EngineJob picked = std::move(jobs_[best]);
  // The last job fills the gap, as order in the vector carries no meaning; the test avoids moving
  // a job onto itself.
  if (best != jobs_.size() - 1) jobs_[best] = std::move(jobs_.back());
  jobs_.pop_back();
  return picked;
}

size_t EngineQueue::pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}
