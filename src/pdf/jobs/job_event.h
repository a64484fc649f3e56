#pragma once
// The events a background job sends over its "onEvent" channel. Each is one
// JSON object whose first key is "type": "progress" {done, total}, "done"
// followed by the job's outcome keys, "failed" {code}, "cancelled". The
// last three end the job; nothing follows them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/channel.h"
#include "lib/json.h"

struct JobProgress {
  uint32_t done = 0;
  uint32_t total = 0;
};

struct JobDone {
  // A JSON object; its keys follow "type" in their order.
  Json outcome = Json::object();
};

struct JobFailed {
  std::string code;
};

struct JobCancelled {};

using JobEvent = std::variant<JobProgress, JobDone, JobFailed, JobCancelled>;

Json job_event_json(const JobEvent& event);

// The outcome of jobs that write files (text recognition, export, images to
// PDF): {"outputs": [paths], "state": DocumentState or null, "skipped": n}.
struct FileOutcome {
  std::vector<std::string> outputs;
  std::optional<Json> state;
  uint32_t skipped = 0;
};

Json file_outcome_json(const FileOutcome& outcome);

// Sends the event on the channel. A channel that cannot deliver drops it;
// the sender is never told, and the job goes on.
void send_job_event(EventChannel& channel, const JobEvent& event);
