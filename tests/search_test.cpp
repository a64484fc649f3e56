// Text search: the event stream through the driver, and the search chain's
// reaction to closing and cancelling while it runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "pdf/document/documents.h"
#include "pdf/search/search_run.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Page i holds "needle" twice when i % 3 == 0, once as "Needle" when
// i % 3 == 2, and not at all otherwise.
std::string needle_pdf(int pages) {
  // One inner list per page, holding its lines. Fourteen pages give five with two hits (0, 3, 6,
  // 9, 12) and four with one (2, 5, 8, 11), so 14 hits in all.
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < pages; ++i) {
    if (i % 3 == 0) lines.push_back({"a needle in the hay,", "and another needle"});
    else if (i % 3 == 1) lines.push_back({"only hay here"});
    else lines.push_back({"Needle first"});
  }
  return make_text_pdf(lines);
}

// "hits:P" per hits event, "progress:D/T", "done:N" or "done:N!" when
// truncated, "failed:CODE".
std::string summary(const std::vector<DriverJson>& events) {
  // Page numbers and counts are written without their hits, so one string pins both the order of
  // the events and the places where a batch ends. The last branch takes any other type; an event
  // without a code leaves nothing after the colon.
  std::string out;
  for (const auto& event : events) {
    const std::string type = event["type"];
    if (!out.empty()) out += " ";
    if (type == "hits") out += "hits:" + event["page"].dump();
    else if (type == "progress") out += "progress:" + event["done"].dump() + "/" + event["total"].dump();
    else if (type == "done") out += "done:" + event["totalHits"].dump() + (event["truncated"] == true ? "!" : "");
    else out += type + ":" + event.value("code", std::string());
  }
  return out;
}

// Addresses document 1 unless told otherwise. The id is a number here, and the channel number ties
// the events to run.channel_events.
DriverJson search(int id, const std::string& query, int channel, DriverJson extra = DriverJson::object()) {
  DriverJson args = {{"doc", 1}, {"query", query}, {"onEvent", {{"__channel", channel}}}};
  // Assigned after the defaults, so an extra "doc" replaces document 1 instead of standing beside
  // it.
  for (auto it = extra.begin(); it != extra.end(); ++it) args[it.key()] = it.value();
  return request(id, "pdf_search_start", args);
}

// Carries no request id, so there is no reply to look up; the tests place it behind a search to
// have that search's events complete before the driver moves on.
DriverJson wait_for(int channel) { return DriverJson{{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

}  // namespace

TEST(SearchCommand, StreamsHitsPageByPageInBatchesOfSix) {
  const fs::path dir = fresh_test_dir("search-stream");
  const fs::path file = write_fixture(dir / "needles.pdf", needle_pdf(14));
  // The options come in two shapes: a list, where the first place is match case, and an object,
  // where the unknown key "other" is ignored. "need" as a whole word is not found inside "needle",
  // and a query of nothing but white space is accepted but matches nothing.
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               search(2, "needle", 1), wait_for(1),
                               search(3, "needle", 2, {{"options", {true}}}), wait_for(2),
                               search(4, "need", 3, {{"options", {{"wholeWord", true}, {"other", 1}}}}), wait_for(3),
                               search(5, " \t", 4), wait_for(4)});
  // The reply is the id of the search, counted from 1 in the order of the starts. It is what
  // pdf_search_cancel expects.
  EXPECT_EQ(run.reply(2)["ok"], 1);
  EXPECT_EQ(run.reply(3)["ok"], 2);
  // The first batch is pages 0 to 5, where 1 and 4 have no hit and so send no event. Progress
  // follows the hits of its batch. The third batch has just pages 12 and 13, and its progress
  // reads 14/14.
  EXPECT_EQ(summary(run.channel_events(1)),
            "hits:0 hits:2 hits:3 hits:5 progress:6/14 hits:6 hits:8 hits:9 hits:11 progress:12/14 "
            "hits:12 progress:14/14 done:14");
  // With match case on, the pages that hold "Needle" drop out, which leaves five pages with two
  // hits each.
  EXPECT_EQ(summary(run.channel_events(2)),
            "hits:0 hits:3 progress:6/14 hits:6 hits:9 progress:12/14 hits:12 progress:14/14 done:10");
  // A batch without hits still reports its progress.
  EXPECT_EQ(summary(run.channel_events(3)), "progress:6/14 progress:12/14 progress:14/14 done:0");
  EXPECT_EQ(summary(run.channel_events(4)), "progress:6/14 progress:12/14 progress:14/14 done:0");

  const auto first = run.channel_events(1)[0];
  // rfind from position 0 tests for a prefix. It fixes the order of the fields and stops before
  // the first coordinate, which depends on the layout of the font.
  EXPECT_EQ(first.dump().rfind(R"({"type":"hits","page":0,"hits":[{"page":0,"index":0,"rects":[{"x":)", 0), 0u)
      << first.dump();
  ASSERT_EQ(first["hits"].size(), 2u);
  const auto& hit = first["hits"][1];
  // Collected in the order they were sent, so the comparison covers the order of the keys as well
  // as their names.
  std::vector<std::string> keys;
  for (auto it = hit.begin(); it != hit.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"page", "index", "rects", "before", "matched", "after"}));
  EXPECT_EQ(hit["index"], 1);
  // The text before this hit has 34 characters; the limit of 32 cuts off the leading "a ".
  EXPECT_EQ(hit["before"], "needle in the hay,  and another ");  // 32 characters; CR LF reads as two spaces
  EXPECT_EQ(hit["matched"], "needle");
  EXPECT_EQ(hit["after"], "");
  ASSERT_EQ(hit["rects"].size(), 1u);
  // This hit is on the second line of the page and the other on the first, so y has to grow
  // downwards.
  EXPECT_GT(hit["rects"][0]["y"].get<double>(), first["hits"][0]["rects"][0]["y"].get<double>());
  // Event 1 belongs to page 2. The matched text keeps the spelling of the page although the query
  // was in lower case.
  EXPECT_EQ(run.channel_events(1)[1]["hits"][0]["matched"], "Needle");
  const auto done = run.channel_events(1).back();
  EXPECT_EQ(done.dump(), R"({"type":"done","totalHits":14,"truncated":false})");
}

TEST(SearchCommand, StartPagesWrapRoundAndMissingDocumentsFail) {
  const fs::path dir = fresh_test_dir("search-wrap");
  const fs::path five = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  const fs::path none = write_fixture(dir / "none.pdf", make_pdf({}));
  // A start page beyond the end is allowed and taken modulo the page count. Options sent as null
  // count as left out.
  const auto run = run_driver({request(1, "pdf_open", {{"path", five.string()}}),
                               search(2, "c", 1, {{"fromPage", 7}}), wait_for(1),
                               search(3, "A", 2, {{"fromPage", 4}, {"options", nullptr}}), wait_for(2),
                               search(4, "x", 3, {{"doc", 9}}), wait_for(3),
                               request(5, "pdf_open", {{"path", none.string()}}),
                               search(6, "x", 4, {{"doc", 2}}), wait_for(4)});
  // 7 mod 5 = 2: pages 2, 3, 4, 0, 1 in one batch.
  EXPECT_EQ(summary(run.channel_events(1)), "hits:2 progress:5/5 done:1");
  // Starting at page 4 the order is 4, 0, 1, 2, 3, so "A" on page 0 is found only because the
  // search wraps.
  EXPECT_EQ(summary(run.channel_events(2)), "hits:0 progress:5/5 done:1");
  // A missing document is reported as an event on the channel.
  EXPECT_EQ(summary(run.channel_events(3)), "failed:DOCUMENT_NOT_FOUND");
  ASSERT_EQ(run.reply(5)["ok"]["pageCount"], 0);
  // A document without pages still ends properly, with one progress event and a done.
  EXPECT_EQ(summary(run.channel_events(4)), "progress:0/0 done:0");

  // With hits on every page the order of the pages shows.
  const fs::path letters = write_fixture(dir / "letters.pdf", needle_pdf(5));
  const auto wrapped = run_driver({request(1, "pdf_open", {{"path", letters.string()}}),
                                   search(2, "e", 1, {{"fromPage", 7}}), wait_for(1)});
  // Counted per page: 8 for the two lines of pages 0 and 3, 2 in "only hay here" on pages 1 and 4,
  // 3 in "Needle first" on page 2. That makes 8 + 2 + 3 + 8 + 2 = 23.
  EXPECT_EQ(summary(wrapped.channel_events(1)), "hits:2 hits:3 hits:4 hits:0 hits:1 progress:5/5 done:23");
}

TEST(SearchCommand, RefusesMalformedArguments) {
  // No document is open in this run. The errors are nevertheless about the arguments, so those are
  // checked before the document is looked up.
  const auto run = run_driver({search(1, "a", 1, {{"options", "x"}}),
                               search(2, "a", 1, {{"options", {true, false, true}}}),
                               search(3, "a", 1, {{"options", {{"matchCase", 1}}}}),
                               request(4, "pdf_search_start", {{"doc", 1}, {"query", "a"}}),
                               search(5, "a", 1, {{"fromPage", -1}}),
                               request(6, "pdf_search_cancel", {{"search", 77}})});
  EXPECT_EQ(run.reply(1)["err"],
            "invalid args `options` for command `pdf_search_start`: invalid type: string \"x\", expected struct "
            "SearchOptions");
  // Two elements is the most a list may have; the shorter list {true} is accepted by the streaming
  // test.
  EXPECT_EQ(run.reply(2)["err"],
            "invalid args `options` for command `pdf_search_start`: invalid length 3, expected struct "
            "SearchOptions with 2 elements");
  EXPECT_EQ(run.reply(3)["err"],
            "invalid args `options` for command `pdf_search_start`: invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(run.reply(4)["err"],
            "invalid args `onEvent` for command `pdf_search_start`: command pdf_search_start missing required key "
            "onEvent");
  EXPECT_TRUE(run.reply(5)["err"].get<std::string>().starts_with("invalid args `fromPage`"));
  // Cancelling an id that is not known succeeds with null, so a caller may cancel a search that
  // has already ended.
  EXPECT_EQ(run.reply(6)["ok"], nullptr);
  // A refused start leaves its channel unused: the error goes into the reply alone.
  EXPECT_TRUE(run.channel_events(1).empty());
}

TEST(SearchCommand, StopsAfterThePageThatReachesTenThousandHits) {
  // Splits the count into lines of at most 100: 4990 becomes 49 full lines and one of 90. The
  // count is a by-value parameter, so the loop can use it up.
  auto page_of_x = [](int count) {
    FixturePage page;
    page.line_font_size = 4;
    for (; count > 0; count -= 100) page.lines.push_back(std::string(std::min(count, 100), 'x'));
    return page;
  };
  const fs::path dir = fresh_test_dir("search-limit");
  // The first two pages give 9990, just below the limit, so the third has to be searched. Its 30
  // hits bring the total to 10020, and the last page is left out.
  const fs::path crossing =
      write_fixture(dir / "crossing.pdf", make_pdf({page_of_x(5000), page_of_x(4990), page_of_x(30), page_of_x(50)}));
  // Exactly 10000 with no page left to search: the result is marked truncated all the same,
  // because reaching the limit is what counts, not having skipped something.
  const fs::path exact = write_fixture(dir / "exact.pdf", make_pdf({page_of_x(5000), page_of_x(5000)}));
  const auto run = run_driver({request(1, "pdf_open", {{"path", crossing.string()}}),
                               request(2, "pdf_open", {{"path", exact.string()}}),
                               search(3, "X", 1), wait_for(1),
                               search(4, "x", 2, {{"doc", 2}}), wait_for(2)});
  // The page that crosses the limit is delivered whole; the fourth is not searched.
  EXPECT_EQ(summary(run.channel_events(1)), "hits:0 hits:1 hits:2 progress:3/4 done:10020!");
  EXPECT_EQ(run.channel_events(1)[2]["hits"].size(), 30u);
  // The index starts again at 0 on each page; it does not run on from the hits of the pages
  // before.
  EXPECT_EQ(run.channel_events(1)[2]["hits"][29]["index"], 29);
  EXPECT_EQ(summary(run.channel_events(2)), "hits:0 hits:1 progress:2/2 done:10000!");
}

// A search run again is answered from the page texts the first one kept,
// matched on worker threads: every event must be the same, in the same order.
TEST(SearchCommand, ARepeatedSearchSendsExactlyTheEventsOfTheFirst) {
  const fs::path dir = fresh_test_dir("search-again");
  const fs::path many = write_fixture(dir / "many.pdf", needle_pdf(64));
  FixturePage full;
  full.line_font_size = 4;
  // Sixty lines of 100 make 6000 hits a page, so the second page takes the total to 12000 and past
  // the limit. The repeated search has to stop at that page as well.
  for (int i = 0; i < 60; ++i) full.lines.push_back(std::string(100, 'x'));
  const fs::path crowded = write_fixture(dir / "crowded.pdf", make_pdf({full, full, full, full}));
  // Each search is waited for before its repetition starts; otherwise the second could run before
  // the page texts are kept. The middle pair starts at page 61 of 64, so the order across the wrap
  // is compared too.
  const auto run = run_driver({request(1, "pdf_open", {{"path", many.string()}}),
                               request(2, "pdf_open", {{"path", crowded.string()}}),
                               search(3, "needle", 1), wait_for(1), search(4, "needle", 2), wait_for(2),
                               search(5, "Needle", 3, {{"fromPage", 61}, {"options", {true}}}), wait_for(3),
                               search(6, "Needle", 4, {{"fromPage", 61}, {"options", {true}}}), wait_for(4),
                               search(7, "x", 5, {{"doc", 2}}), wait_for(5),
                               search(8, "x", 6, {{"doc", 2}}), wait_for(6)});
  const std::pair<int, int> pairs[] = {{1, 2}, {3, 4}, {5, 6}};
  for (const auto& [first, again] : pairs) {
    const auto& events = run.channel_events(first);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["type"], "done");
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(run.channel_events(again).size(), events.size()) << first;
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(run.channel_events(again)[i], events[i]) << first << " " << i;
  }
  // Pages 0, 3, ..., 63 are 22 with two hits each; pages 2, 5, ..., 62 are 21 with one each. The
  // total is 65.
  EXPECT_EQ(run.channel_events(1).back()["totalHits"], 22 * 2 + 21);
  EXPECT_EQ(summary(run.channel_events(6)), "hits:0 hits:1 progress:2/4 done:12000!");
}

// The search chain while it runs, driven in-process so that the document
// can be closed, or the search cancelled, exactly between two batches.
class SearchWhileRunning : public ::testing::Test {
 protected:
  // A channel that calls act once, on the engine thread, when the first
  // batch reports progress (before the second batch is queued).
  class ActingChannel : public RecordingChannel {
   public:
    // Has to be set before the search starts, since send calls it without checking that it holds
    // anything.
    std::function<void()> act;
    void send(Json event) override {
      // Decided first because the event is moved away on the next line. It is also recorded before
      // act runs, so the list already holds this progress when the close or cancel takes place.
      const bool first_progress = event["type"] == "progress" && !acted_;
      RecordingChannel::send(std::move(event));
      if (first_progress) {
        // Set before the call, so that an event sent from within act could not start it a second
        // time.
        acted_ = true;
        act();
      }
    }

   private:
    bool acted_ = false;
  };

  // Waits until every batch queued so far has run.
  static void drain_background_jobs() {
    // One round is not enough: a batch that runs ahead of the first job may queue its successor
    // behind that job. The second job then lines up behind the successor.
    for (int i = 0; i < 2; ++i) {
      run_on_engine(*test_engine().queue, kPriorityBackground, [](Engine&) -> Result<bool> { return true; });
    }
  }

  // A search for "needle" that its own channel cancels at its first
  // progress. The engine is held until the search's id is known, so the
  // cancel cannot come before it.
  static std::shared_ptr<ActingChannel> search_cancelled_at_first_progress(EngineHandle& engine, DocumentId doc) {
    auto channel = std::make_shared<ActingChannel>();
    // The channel needs the id, but start_search returns it only after it has been given the
    // channel. The shared atomic bridges that gap and outlives this function together with the
    // channel.
    auto id = std::make_shared<std::atomic<SearchId>>(0);
    channel->act = [&engine, id] { engine.searches.cancel(id->load()); };
    // While the engine thread waits on this promise no batch can run. Without it the first
    // progress might come before the id is stored, and the cancel would name search 0.
    std::promise<void> release;
    // A shared future can be copied along with the lambda, which a plain future could not.
    engine.queue->submit(kPriorityCommand, std::nullopt,
                         [wait = release.get_future().share()](Engine&) { wait.wait(); });
    id->store(start_search(engine, doc, "needle", {}, std::nullopt, channel));
    release.set_value();
    return channel;
  }

  // A space follows each type, including the last, which is why the expected strings end in one.
  static std::string types(const std::vector<Json>& events) {
    std::string out;
    for (const auto& event : events) out += event["type"].get<std::string>() + " ";
    return out;
  }
};

TEST_F(SearchWhileRunning, ClosingTheDocumentEndsTheSearchWithFailed) {
  EngineHandle& engine = test_engine();
  const DocumentId doc = open_test_document(needle_pdf(14));
  auto channel = std::make_shared<ActingChannel>();
  // The close is queued at command priority, so it runs after the current batch and ahead of the
  // next one, which is background work.
  channel->act = [&engine, doc] {
    engine.queue->submit(kPriorityCommand, std::nullopt, [doc](Engine& e) { close_document(e, doc); });
  };
  start_search(engine, doc, "needle", {}, std::nullopt, channel);
  // "failed" counts as a final event, so this wait ends although there is no "done".
  ASSERT_TRUE(channel->wait_final());
  drain_background_jobs();
  // The first batch, pages 0 to 5, is complete with its four pages of hits. The next one finds the
  // document gone and sends a single "failed".
  EXPECT_EQ(types(channel->events()), "hits hits hits hits progress failed ");
  EXPECT_EQ(channel->events().back().dump(), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
}

TEST_F(SearchWhileRunning, ACancelledSearchSendsNothingMore) {
  EngineHandle& engine = test_engine();
  const DocumentId doc = open_test_document(needle_pdf(14));
  auto channel = search_cancelled_at_first_progress(engine, doc);
  // There is no final event to wait for, so the queue is emptied instead before the events are
  // looked at.
  drain_background_jobs();
  EXPECT_EQ(types(channel->events()), "hits hits hits hits progress ");

  // Cancelling before the first batch: no event at all.
  auto silent = std::make_shared<RecordingChannel>();
  // Holds the engine again so that the cancel surely comes before the first batch. It also shows
  // that start_search returns without waiting for the engine.
  std::promise<void> hold;
  engine.queue->submit(kPriorityCommand, std::nullopt, [wait = hold.get_future().share()](Engine&) { wait.wait(); });
  engine.searches.cancel(start_search(engine, doc, "needle", {}, std::nullopt, silent));
  hold.set_value();
  drain_background_jobs();
  EXPECT_TRUE(silent->events().empty());
}

TEST_F(SearchWhileRunning, ACancelledRepeatedSearchSendsNothingMore) {
  EngineHandle& engine = test_engine();
  const DocumentId doc = open_test_document(needle_pdf(64));
  // This search has to run to its end, because the one below is answered from the page texts it
  // leaves behind.
  auto first = std::make_shared<RecordingChannel>();
  start_search(engine, doc, "needle", {}, std::nullopt, first);
  ASSERT_TRUE(first->wait_final());

  // The second search matches the kept texts on its own threads; the cancel
  // comes from the thread that sends, at the first progress.
  auto channel = search_cancelled_at_first_progress(engine, doc);
  drain_background_jobs();
  // Emptying the queue says nothing about work on the search's own threads, so this leaves them
  // time to send an event that should not come.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(types(channel->events()), "hits hits hits hits progress ");
}

TEST(SearchRegistry, PurgesEndedAndCancelledSearchesOnceItHoldsMoreThan64) {
  SearchRegistry registry;
  // These copies keep the flags of running searches alive. The other flags lose their last outside
  // owner at the end of each turn of the loop, which is how the registry can tell that a search
  // has ended.
  std::vector<SearchCancelFlag> running;
  for (SearchId id = 1; id <= 65; ++id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // Ids 5, 10, ..., 65 are thirteen searches. Number 10 is cancelled on the next line, so twelve
    // remain that a purge must keep.
    if (id % 5 == 0) running.push_back(flag);  // still held by its batches
    if (id == 10) flag->store(true);           // cancelled, batches not yet ended
    registry.add(id, flag);
  }
  EXPECT_EQ(registry.size(), 65u);  // no purge up to 64 entries before an add
  // The registry holds 65 entries when this add begins, which is more than 64, so it purges before
  // it takes the new one: 12 + 1 = 13.
  registry.add(66, std::make_shared<std::atomic<bool>>(false));
  // Kept: the twelve running searches other than 10, and the new one.
  EXPECT_EQ(registry.size(), 13u);
  registry.cancel(5);
  // The first flag held is that of id 5. Cancelling sets the flag for the batches to see and drops
  // the entry at the same time.
  EXPECT_TRUE(running[0]->load());
  EXPECT_EQ(registry.size(), 12u);
  registry.cancel(5);  // unknown now: nothing happens
  EXPECT_EQ(registry.size(), 12u);
}

// A cancelled search sends no final event; the driver's "@wait" on its
// channel still ends once the cancel succeeded.
TEST(SearchCommand, WaitingOnACancelledSearchEnds) {
  const fs::path dir = fresh_test_dir("search-cancel-wait");
  // 120 pages are twenty batches, enough work to have the cancel arrive while the search is still
  // under way.
  const fs::path file = write_fixture(dir / "long.pdf", needle_pdf(120));
  DriverOptions options;
  // A wait that never ended would hang the whole test run; killed after 60 seconds, the driver
  // fails the check of the exit code instead.
  options.command_prefix = "timeout -s KILL 60";
  // A new driver counts its searches from 1, so the cancel can name the id before the reply has
  // been read. The state request behind the wait shows that the driver carries on with its input.
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               search(2, "needle", 5),
                               request(3, "pdf_search_cancel", {{"search", 1}}),
                               wait_for(5),
                               request(4, "pdf_state", {{"doc", 1}})},
                              options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not finish";
  EXPECT_EQ(run.reply(3)["ok"], nullptr);
  EXPECT_EQ(run.reply(4)["ok"]["pageCount"], 120);
}

// A query longer than every page is normalised once and finds nothing.
TEST(SearchCommand, AQueryLongerThanEveryPageEndsWithoutHits) {
  const fs::path dir = fresh_test_dir("search-long-query");
  const fs::path file = write_fixture(dir / "short.pdf", needle_pdf(14));
  // The query begins with a word that is on many pages and then goes on for two million
  // characters, so matching its start alone must not count as a hit.
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               search(2, "needle " + std::string(2'000'000, 'n'), 1), wait_for(1)});
  // The search still goes through all three batches and ends in the usual way.
  EXPECT_EQ(summary(run.channel_events(1)), "progress:6/14 progress:12/14 progress:14/14 done:0");
}
