/*
 * Hands out job ids and keeps each running job's cancel flag under a mutex.
 */
#include "pdf/jobs/job_registry.h"

RegisteredJob JobRegistry::register_job() {
  const JobId id = last_id_.fetch_add(1) + 1;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    jobs_[id] = cancel;
  }
  // The job shares ownership of the flag with the table, so it stays readable after the entry is
  // erased.
  return RegisteredJob{id, std::move(cancel)};
}

void JobRegistry::unregister_job(JobId id) {
  std::lock_guard lock(mutex_);
  jobs_.erase(id);
}

bool JobRegistry::cancel_job(JobId id) {
  std::lock_guard lock(mutex_);
  auto found = jobs_.find(id);
  if (found == jobs_.end()) return false;
  found->second->store(true);
  return true;
}

JobRegistry& job_registry() {
  static JobRegistry registry;
  return registry;
}
