// Background jobs: registry, worker protocol, final events, thread names and
// "pdf_job_cancel".

#include <pthread.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/jobs/engine_read_ahead.h"
#include "pdf/jobs/job_registry.h"
#include "pdf/jobs/job_worker.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/test_engine.h"

namespace {

// Puts each event's JSON on a line of its own, so a single string comparison checks the number,
// order and contents of a job's events at once.
std::string dump_all(const std::vector<Json>& events) {
  std::string text;
  for (const Json& event : events) text += event.dump() + "\n";
  return text;
}

// A job body as real jobs write it: page count from the engine, one unit per
// page with a cancel check before it, progress after it.
Result<Json> count_pages_body(JobContext& job, DocumentId doc) {
  // The count is read on the engine through the job's queue. A closed document fails here, before
  // any progress is sent, and the error's code ends up in the failed event.
  auto count = worker_page_count(job.queue(), doc);
  if (!count) return fail(count.error());
  for (uint32_t page = 0; page < *count; ++page) {
    // Handing the cancel error on unchanged matters: the worker tells a cancelled job from a
    // failed one by the code "CANCELLED".
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(cancelled.error());
    // Counts finished pages, so a three-page document reports 1, 2 and 3 of 3, and a document
    // without pages reports nothing.
    job.progress(page + 1, *count);
  }
  // The three fields come out in the done event as outputs, state (null for nullopt) and skipped,
  // here 1, so the test can see that the body's own values arrive.
  return file_outcome_json(FileOutcome{{"/tmp/out.txt"}, std::nullopt, 1});
}

}  // namespace

TEST(EngineReadAhead, AnswersInOrderUntilAFailedStepOrACancel) {
  // Twenty steps on the engine, step 12 failing; the job may cancel itself
  // once it holds a given step. The next step asked for after the cancel
  // answers "CANCELLED", whether or not it was already read ahead, as a job
  // reading one step at a time would see it.
  struct Case {
    const char* name;
    int cancel_after;  // -1: never
    std::string seen;
  };
  // In the third row steps 0 to 10 are taken before the cancel. Step 12's failure may by then be
  // waiting in the read-ahead, yet the next answer has to be "CANCELLED" and not "PDFIUM_ERROR".
  const std::vector<Case> cases = {
      {"failure", -1, "0 1 2 3 4 5 6 7 8 9 10 11 PDFIUM_ERROR"},
      {"cancel", 4, "0 1 2 3 4 CANCELLED"},
      {"cancel with the failure read ahead", 10, "0 1 2 3 4 5 6 7 8 9 10 CANCELLED"},
      {"cancel at once", 0, "0 CANCELLED"},
  };
  for (const Case& c : cases) {
    auto channel = std::make_shared<RecordingChannel>();
    std::string seen;
    // The body writes to "seen" on the job's thread through a reference; the test compares it only
    // after the final event, when the body has returned.
    auto id = start_background_job(
        "pdf-test", test_engine().queue, channel, [&seen, cancel_after = c.cancel_after](JobContext& job) {
          using Reads = EngineReadAhead<int>;
          // The factory is given a step's index and returns the work for the engine. That work may
          // run after the factory has returned, so it holds the index by value.
          Reads reads(job, kPriorityBackground, 20, [](size_t step) -> Reads::Work {
            return [step](Engine&) -> Result<int> {
              if (step == 12) return fail(command_error("PDFIUM_ERROR"));
              return static_cast<int>(step);
            };
          });
          for (int step = 0; step < 20; ++step) {
            auto answer = reads.next();
            if (!seen.empty()) seen += ' ';
            // The first answer without a value ends the run, and its code becomes the last word of
            // "seen".
            if (!answer) {
              seen += answer.error().code;
              break;
            }
            seen += std::to_string(*answer);
            // Cancelling from inside the body puts the request exactly between two reads. A cancel
            // from the test's thread could land at any step. Steps start at 0, so -1 never
            // matches.
            if (*answer == cancel_after) job_registry().cancel_job(job.id());
          }
          // The body reports success even after a failed read, because this test judges the
          // answers in "seen" and only needs the job to reach a final event.
          return Result<Json>(Json::object());
        });
    ASSERT_TRUE(id.has_value()) << c.name;
    ASSERT_TRUE(channel->wait_final()) << c.name;
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

TEST(JobWorker, FinalEventFollowsHowTheBodyEnds) {
  struct Case {
    const char* name;
    std::function<Result<Json>()> body;
    std::string final_event;
  };
  // A failed event carries the code but not the message: "gone" and "boom" appear in no expected
  // text. An exception that leaves the body is reported as "INTERNAL".
  const std::vector<Case> cases = {
      {"value", [] { return Result<Json>(file_outcome_json(FileOutcome{})); },
       R"({"type":"done","outputs":[],"state":null,"skipped":0})"},
      {"cancelled", [] { return Result<Json>(fail(command_error("CANCELLED"))); }, R"({"type":"cancelled"})"},
      {"error", [] { return Result<Json>(fail(error_with_message("DOCUMENT_NOT_FOUND", "gone"))); },
       R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})"},
      {"throws", []() -> Result<Json> { throw std::runtime_error("boom"); },
       R"({"type":"failed","code":"INTERNAL"})"},
  };
  // A queue without an engine is enough, since none of these bodies asks for engine work.
  auto queue = std::make_shared<EngineQueue>();
  for (const Case& c : cases) {
    auto channel = std::make_shared<RecordingChannel>();
    // The closure takes its own copy of the body, so the job's thread doesn't depend on the loop's
    // case.
    auto id = start_background_job("pdf-test", queue, channel,
                                   [body = c.body](JobContext&) { return body(); });
    ASSERT_TRUE(id.has_value()) << c.name;
    ASSERT_TRUE(channel->wait_final()) << c.name;
    const auto events = channel->events();
    // The bodies send no progress, so a second event could only be an extra final one.
    ASSERT_EQ(events.size(), 1u) << c.name << "\n" << dump_all(events);
    EXPECT_EQ(events[0].dump(), c.final_event) << c.name;
    // The worker unregisters before it sends the final event.
    EXPECT_FALSE(job_registry().cancel_job(*id)) << c.name;
  }
}

TEST(JobWorker, CancellingIsCooperativeAndEndsWithCancelled) {
  auto channel = std::make_shared<RecordingChannel>();
  auto id = start_background_job("pdf-test", std::make_shared<EngineQueue>(), channel,
                                 [](JobContext& job) -> Result<Json> {
                                   job.progress(1, 3);
                                   // The limit keeps a lost cancel from hanging the suite: after a
                                   // minute the check below passes, the job ends with "done" and
                                   // the comparison of events fails.
                                   const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                                   while (!job.cancel_requested() && std::chrono::steady_clock::now() < give_up) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                   }
                                   // The flag alone doesn't end a job. The body has to return the
                                   // "CANCELLED" error for the worker to send the cancelled event.
                                   if (auto cancelled = job.check_cancelled(); !cancelled) {
                                     return fail(cancelled.error());
                                   }
                                   return Json::object();
                                 });
  ASSERT_TRUE(id.has_value());
  // The body loops until it is cancelled, so the job is sure to be registered at this first call.
  EXPECT_TRUE(job_registry().cancel_job(*id));
  EXPECT_TRUE(job_registry().cancel_job(*id));  // still registered until the worker ends
  ASSERT_TRUE(channel->wait_final());
  EXPECT_EQ(dump_all(channel->events()),
            "{\"type\":\"progress\",\"done\":1,\"total\":3}\n{\"type\":\"cancelled\"}\n");
  EXPECT_FALSE(job_registry().cancel_job(*id));
  EXPECT_FALSE(job_registry().cancel_job(*id + 1000));  // never issued
}

TEST(JobWorker, ReadsDocumentsThroughTheEngineAndFailsOnceTheyAreClosed) {
  EngineHandle& engine = test_engine();
  const DocumentId doc = open_test_document(make_lettered_pdf(3));

  auto first = std::make_shared<RecordingChannel>();
  auto first_id = start_background_job("pdf-export", engine.queue, first,
                                       [doc](JobContext& job) { return count_pages_body(job, doc); });
  ASSERT_TRUE(first_id.has_value());
  ASSERT_TRUE(first->wait_final());
  EXPECT_EQ(dump_all(first->events()),
            "{\"type\":\"progress\",\"done\":1,\"total\":3}\n"
            "{\"type\":\"progress\",\"done\":2,\"total\":3}\n"
            "{\"type\":\"progress\",\"done\":3,\"total\":3}\n"
            "{\"type\":\"done\",\"outputs\":[\"/tmp/out.txt\"],\"state\":null,\"skipped\":1}\n");

  // Closing has to run on the engine too. value_or(false) treats an error and an answer of false
  // alike, as a failed close.
  auto closed = on_test_engine([doc](Engine& e) -> Result<bool> { return close_document(e, doc); });
  ASSERT_TRUE(closed.value_or(false));
  auto second = std::make_shared<RecordingChannel>();
  auto second_id = start_background_job("pdf-export", engine.queue, second,
                                        [doc](JobContext& job) { return count_pages_body(job, doc); });
  ASSERT_TRUE(second_id.has_value());
  // Ids come from one registry shared by the whole process, so this holds only while nothing else
  // registers between the two starts.
  EXPECT_EQ(*second_id, *first_id + 1);
  ASSERT_TRUE(second->wait_final());
  EXPECT_EQ(dump_all(second->events()), "{\"type\":\"failed\",\"code\":\"DOCUMENT_NOT_FOUND\"}\n");
}

TEST(JobWorker, AThreadThatCannotStartUnregistersTheJobAndFails) {
  // Takes an id and gives it back to learn where the counter stands. If this gets 41, the refused
  // job takes 42 and the last registration below must get 43.
  const JobId before = job_registry().register_job().id;
  job_registry().unregister_job(before);
  bool ran = false;
  // The last argument replaces the thread starter. It answers false without calling the function
  // it was given, as when the system refuses a thread, so the body must not run.
  auto refused = start_background_job(
      "pdf-test", std::make_shared<EngineQueue>(), std::make_shared<RecordingChannel>(),
      [&ran](JobContext&) -> Result<Json> {
        ran = true;
        return Json::object();
      },
      [](std::string_view, std::move_only_function<void()>) { return false; });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "INTERNAL");
  EXPECT_FALSE(ran);
  EXPECT_FALSE(job_registry().cancel_job(before + 1));  // its id is no longer registered
  EXPECT_EQ(job_registry().register_job().id, before + 2);  // and is not reused
}

TEST(WorkerThread, NamesAreCutToTheFifteenCharacterLimit) {
  // Linux allows 16 bytes for a thread name, the closing zero included. "pdf-compare-report"
  // becomes "pdf-compare-rep", "pdf-redact-find" has exactly 15 characters and stays whole, and
  // "pdf-ocr" is well below the limit.
  for (const std::string name : {"pdf-compare-report", "pdf-redact-find", "pdf-ocr"}) {
    std::promise<std::string> seen;
    auto result = seen.get_future();
    // The new thread reads its own name, and the future makes the test wait for it.
    ASSERT_TRUE(start_named_thread(name, [&seen] {
      char buffer[64] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      seen.set_value(buffer);
    }));
    EXPECT_EQ(result.get(), name.substr(0, 15));
  }
}

TEST(JobCancelCommand, AnswersFalseForUnknownJobsAndRefusesBadIds) {
  // An id that isn't registered is a normal answer, since a job may end just before its cancel
  // arrives. Only an argument of the wrong type or a missing one is an error.
  const auto run = run_driver({request(1, "pdf_job_cancel", {{"job", 42}}),
                               request(2, "pdf_job_cancel", {{"job", "7"}}),
                               request(3, "pdf_job_cancel", {})});
  EXPECT_EQ(run.reply(1)["ok"], false);
  EXPECT_EQ(run.reply(2)["err"],
            "invalid args `job` for command `pdf_job_cancel`: invalid type: string \"7\", expected u64");
  EXPECT_EQ(run.reply(3)["err"],
            "invalid args `job` for command `pdf_job_cancel`: command pdf_job_cancel missing required key job");
}
