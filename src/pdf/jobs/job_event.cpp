/*
 * Turns job events and file outcomes into JSON and sends events over a channel. send_job_event
 * builds the JSON inside its try block, so a failure to build it is swallowed just like a failure
 * to send.
 */
#include "pdf/jobs/job_event.h"

namespace {

// Joins the lambdas' call operators into one visitor, so std::visit picks by event type; an event
// type without a lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

Json job_event_json(const JobEvent& event) {
  Json json = Json::object();
  std::visit(Overloaded{
                 [&](const JobProgress& progress) {
                   json["type"] = "progress";
                   json["done"] = progress.done;
                   json["total"] = progress.total;
                 },
                 [&](const JobDone& done) {
                   json["type"] = "done";
                   // An outcome that is not an object adds nothing, leaving "type" alone. An
                   // outcome key named "type" would replace the "done" written above.
                   if (done.outcome.is_object()) {
                     for (auto it = done.outcome.begin(); it != done.outcome.end(); ++it) {
                       json[it.key()] = it.value();
                     }
                   }
                 },
                 [&](const JobFailed& failed) {
                   json["type"] = "failed";
                   json["code"] = failed.code;
                 },
                 [&](const JobCancelled&) { json["type"] = "cancelled"; },
             },
             event);
  return json;
}

Json file_outcome_json(const FileOutcome& outcome) {
  Json json = Json::object();
  json["outputs"] = outcome.outputs;
  json["state"] = outcome.state ? *outcome.state : Json(nullptr);
  json["skipped"] = outcome.skipped;
  return json;
}

void send_job_event(EventChannel& channel, const JobEvent& event) {
  try {
    channel.send(job_event_json(event));
  } catch (...) {
    // An event that cannot be delivered is dropped.
  }
}
