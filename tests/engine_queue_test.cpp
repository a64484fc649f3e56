// The engine queue's order, withdrawal, and what waiters receive when their
// job never runs or throws.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_queue.h"

namespace {

// Runs every queued job in the order the engine thread would pick them.
void drain(EngineQueue& queue) {
  // The jobs drained in these tests ignore their engine, so a default one is enough and no engine
  // thread is needed.
  Engine engine;
  // Jobs run on the calling thread, and take_next is asked only while something is pending.
  while (queue.pending() > 0) {
    EngineJob job = queue.take_next();
    job.job(engine);
  }
}

}  // namespace

TEST(EngineQueue, PicksByPriorityThenNewestRenderOrOldestCommand) {
  struct Case {
    std::vector<uint8_t> priorities;  // queued in this order, labelled 0, 1, 2...
    std::vector<int> expected;        // labels in the order they run
  };
  // A lower number runs first, whatever the order of arrival. In the last row the commands 2 and 5
  // run oldest first, then the visible renders 3 and 0 newest first, then prefetch 4 and
  // background 1.
  const std::vector<Case> cases = {
      {{1, 1}, {1, 0}},           // visible renders: newest first
      {{2, 2}, {1, 0}},           // prefetch: newest first
      {{0, 0}, {0, 1}},           // commands: oldest first
      {{3, 3}, {0, 1}},           // background: oldest first
      {{3, 2, 1, 0}, {3, 2, 1, 0}},
      {{1, 3, 0, 1, 2, 0}, {2, 5, 3, 0, 4, 1}},
  };
  for (const auto& c : cases) {
    EngineQueue queue;
    std::vector<int> ran;
    for (size_t i = 0; i < c.priorities.size(); ++i) {
      queue.submit(c.priorities[i], std::nullopt, [&ran, i](Engine&) { ran.push_back(static_cast<int>(i)); });
    }
    drain(queue);
    EXPECT_EQ(ran, c.expected);
  }
}

TEST(EngineQueue, ACommandOvertakesAHundredQueuedRenders) {
  EngineQueue queue;
  std::vector<int> ran;
  for (int i = 0; i < 100; ++i) queue.submit(1, RenderTicket(i), [&ran, i](Engine&) { ran.push_back(i); });
  // Submitted last and yet expected first. The render after it is 99, the newest of the hundred.
  queue.submit(0, std::nullopt, [&ran](Engine&) { ran.push_back(-1); });
  drain(queue);
  ASSERT_EQ(ran.size(), 101u);
  EXPECT_EQ(ran.front(), -1);
  EXPECT_EQ(ran[1], 99);
}

TEST(EngineQueue, WithdrawingTicketsCancelsOnlyThoseJobs) {
  EngineQueue queue;
  // Starting from an error of their own, the outcomes show whether a callback ran at all: a job
  // that is never answered stays at "PENDING".
  std::vector<Result<int>> outcomes(3, fail(command_error("PENDING")));
  // Two jobs share ticket 7, so one withdrawal has to take both.
  const RenderTicket tickets[] = {7, 7, 8};
  for (int i = 0; i < 3; ++i) {
    submit_engine_task<int>(queue, 1, tickets[i], [i](Engine&) -> Result<int> { return i; },
                            [&outcomes, i](Result<int> outcome) { outcomes[i] = std::move(outcome); });
  }
  queue.submit(0, std::nullopt, [](Engine&) {});  // no ticket: never withdrawn

  const RenderTicket withdraw[] = {7};
  EXPECT_EQ(queue.withdraw(withdraw), 2u);
  const RenderTicket unknown[] = {42};
  EXPECT_EQ(queue.withdraw(unknown), 0u);
  // Four jobs were queued and two withdrawn, which leaves ticket 8 and the job without a ticket.
  EXPECT_EQ(queue.pending(), 2u);
  drain(queue);

  // Read after the drain, so the test does not fix when a withdrawn job's waiter is answered, only
  // that it is.
  EXPECT_EQ(outcomes[0].error(), command_error("CANCELLED"));
  EXPECT_EQ(outcomes[1].error(), command_error("CANCELLED"));
  ASSERT_TRUE(outcomes[2].has_value());
  EXPECT_EQ(*outcomes[2], 2);
}

TEST(EngineThread, AThrowingJobAnswersCancelledAndTheEngineGoesOn) {
  auto handle = start_engine(default_pdfium_search());
  ASSERT_TRUE(handle);
  auto thrown = run_on_engine(*handle->queue, 0, [](Engine&) -> Result<int> {
    throw std::runtime_error("boom");
  });
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error(), command_error("CANCELLED"));

  // A second job on the same queue gets an answer only if the engine thread outlived the
  // exception.
  auto next = run_on_engine(*handle->queue, 0, [](Engine& engine) -> Result<int> {
    return engine.pdfium ? 1 : 0;
  });
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, 1) << "PDFium loads from the build folder";
}
