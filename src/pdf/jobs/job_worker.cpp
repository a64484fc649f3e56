/*
 * Runs a job body on its own thread and reports how it ended. start_background_job registers the
 * job and hands the starter a closure that runs the body, unregisters the job and sends the final
 * event, in that order. Results, errors and exceptions all pass through run_body, so the closure
 * has one event to send whichever way the body ends.
 */
#include "pdf/jobs/job_worker.h"

#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"

namespace {

JobEvent final_event(Result<Json> outcome) {
  if (outcome) return JobDone{std::move(*outcome)};
  if (outcome.error().code == "CANCELLED") return JobCancelled{};
  return JobFailed{std::move(outcome.error().code)};
}

// Runs the body and turns whatever it ends with into the final event.
JobEvent run_body(JobBody& body, JobContext& context) {
  try {
    return final_event(body(context));
  } catch (...) {
    return JobFailed{"INTERNAL"};
  }
}

}  // namespace

Status JobContext::check_cancelled() const {
  if (cancel_requested()) return fail(command_error("CANCELLED"));
  return {};
}

void JobContext::progress(uint32_t done, uint32_t total) { send(JobProgress{done, total}); }

void JobContext::send(const JobEvent& event) {
  // A job without a channel runs the same way, with its events dropped.
  if (channel_) send_job_event(*channel_, event);
}

Result<JobId> start_background_job(std::string_view thread_name, std::shared_ptr<EngineQueue> queue,
                                   ChannelPtr channel, JobBody body, const ThreadStarter& starter) {
  JobRegistry& registry = job_registry();
  RegisteredJob job = registry.register_job();
  const JobId id = job.id;
  auto worker = [context = JobContext(job, channel, std::move(queue)), channel, body = std::move(body),
                 &registry]() mutable {
    JobEvent last = run_body(body, context);
    // Unregistering comes first, so a cancel sent in answer to the final event finds no job and
    // gets false.
    registry.unregister_job(context.id());
    if (channel) send_job_event(*channel, last);
  };
  if (!starter(thread_name, std::move(worker))) {
    // The closure never ran, so nothing else would remove the entry.
    registry.unregister_job(id);
    return fail(error_with_message("INTERNAL", "the worker thread could not be started"));
  }
  return id;
}

Result<uint32_t> worker_page_count(EngineQueue& queue, DocumentId doc) {
  return run_on_engine(queue, kPriorityBackground, [doc](Engine& engine) -> Result<uint32_t> {
    auto document = get_document(engine, doc);
    if (!document) return fail(std::move(document.error()));
    return (*document)->page_count();
  });
}
