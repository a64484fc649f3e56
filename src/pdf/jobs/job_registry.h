#pragma once
// The process-wide table of running background jobs: job id to cancel flag.
// A job is registered by its "_start" command and unregistered by its worker
// just before the worker sends its final event.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

using JobId = uint64_t;
// Set by "pdf_job_cancel"; read by the worker between units of work.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct RegisteredJob {
  JobId id = 0;
  CancelFlag cancel;
};

class JobRegistry {
 public:
  // A fresh id (the first is 1, none is reused) and its unset flag.
  RegisteredJob register_job();
  // Removes the entry if present.
  void unregister_job(JobId id);
  // Sets the job's flag; false when the id is not registered. The entry
  // stays until the worker unregisters it.
  bool cancel_job(JobId id);

 private:
  std::atomic<uint64_t> last_id_{0};
  std::mutex mutex_;
  std::map<JobId, CancelFlag> jobs_;
};

// The one registry of the process.
JobRegistry& job_registry();
