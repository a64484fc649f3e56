#pragma once
// The protocol every background job follows. Its "_start" command reads and
// checks its arguments, then calls start_background_job, which registers the
// job, starts its worker thread and returns the id for the command to answer.
// The worker runs the body; the body reads documents through engine jobs of
// priority 3 (blocking on each), checks the cancel flag between units of
// work and reports progress. When the body ends, the worker unregisters the
// job and sends exactly one final event:
//   a value             -> {"type": "done", ...the value's keys}
//   error "CANCELLED"   -> {"type": "cancelled"}
//   any other error     -> {"type": "failed", "code": its code}
//   an exception        -> {"type": "failed", "code": "INTERNAL"}

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "commands/channel.h"
#include "lib/command_error.h"
#include "pdf/document/open_document.h"
#include "pdf/engine/engine_queue.h"
#include "pdf/jobs/job_event.h"
#include "pdf/jobs/job_registry.h"
#include "pdf/jobs/worker_thread.h"

// What a job body sees: its id, its cancel flag, its channel and the engine.
class JobContext {
 public:
  JobContext(RegisteredJob job, ChannelPtr channel, std::shared_ptr<EngineQueue> queue)
      : job_(std::move(job)), channel_(std::move(channel)), queue_(std::move(queue)) {}

  JobId id() const { return job_.id; }
  bool cancel_requested() const { return job_.cancel->load(); }
  // The flag itself, for helpers that must stop on their own when it is set.
  const CancelFlag& cancel_flag() const { return job_.cancel; }
  // "CANCELLED" once "pdf_job_cancel" has set the flag; call between units.
  Status check_cancelled() const;
  // Sends {"type": "progress", "done", "total"}.
  void progress(uint32_t done, uint32_t total);
  // Sends any other intermediate event of the job's own.
  void send(const JobEvent& event);
  EngineQueue& queue() { return *queue_; }

 private:
  RegisteredJob job_;
  ChannelPtr channel_;
  std::shared_ptr<EngineQueue> queue_;
};

// Returns the outcome object of "done", or the error that ends the job.
using JobBody = std::move_only_function<Result<Json>(JobContext&)>;

// Registers the job and starts its worker thread (thread_name begins with
// "pdf-"). When the thread cannot be started the job is unregistered, the
// body is dropped and "INTERNAL" is returned: no event will ever follow.
Result<JobId> start_background_job(std::string_view thread_name, std::shared_ptr<EngineQueue> queue,
                                   ChannelPtr channel, JobBody body,
                                   const ThreadStarter& starter = start_named_thread);

// The engine's answer to "how many pages has this document": the length of
// its page sizes, or "DOCUMENT_NOT_FOUND". Blocks the calling worker on an
// engine job of priority 3; "CANCELLED" when that job is dropped unrun.
Result<uint32_t> worker_page_count(EngineQueue& queue, DocumentId doc);
