// The comparison's page texts from text helper processes: how the helpers
// are shared between the two documents, and the reads that take the
// helpers' texts or fall back to the engine (same texts either way, in
// order, with cancel).

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/compare/compare_prefetch.h"
#include "pdf/compare/pair_render_helpers.h"
#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/jobs/job_registry.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/textworker/page_text_reads.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/test_engine.h"

namespace {

TEST(CompareHelperSplit, SharesTheBudgetByPages) {
  struct Case {
    uint32_t pages_a, pages_b;
    unsigned budget;
    std::pair<unsigned, unsigned> split;
  };
  const Case cases[] = {
      {59, 60, 7, {0, 0}},    // below the pages that pay for starting helpers
      {60, 60, 0, {0, 0}},    // no cores to spare
      {60, 60, 7, {1, 1}},    // one helper per kComparePagesPerHelper pages, one each
      {200, 200, 7, {2, 2}},
      {400, 400, 7, {4, 3}},  // the budget, shared
      {590, 10, 7, {5, 1}},   // by pages, every document at least one
      {10, 590, 7, {1, 5}},
      {100, 30, 1, {1, 0}},   // one helper: the longer document's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_helper_split(c.pages_a, c.pages_b, c.budget), c.split)
        << c.pages_a << " + " << c.pages_b << " pages, " << c.budget << " helpers";
  }
}

struct Document {
  DocumentId id = 0;
  SharedBytes bytes;
  uint32_t page_count = 0;
  std::vector<SharedPageText> texts;  // the engine's own
};

Document open_document(const std::string& pdf) {
  Document out;
  out.id = open_test_document(pdf);
  *on_test_engine([&out](Engine& engine) -> Status {
    OpenDocument& document = **get_document(engine, out.id);
    out.bytes = document.pdf.bytes();
    out.page_count = document.page_count();
    for (uint32_t page = 0; page < out.page_count; ++page) out.texts.push_back(*page_text(engine, out.id, page));
    return {};
  });
  return out;
}

std::shared_ptr<PageTextPrefetch> start_prefetch(const Document& document, const char* program) {
  PrefetchPlan plan;
  plan.bytes = document.bytes;
  plan.page_count = document.page_count;
  for (uint32_t page = 0; page < document.page_count; ++page) plan.pages.push_back(page);
  plan.program = program;
  plan.pdfium_library = load_pdfium_once(default_pdfium_search()).library;
  plan.helpers = 2;
  plan.chunk = 2;
  return PageTextPrefetch::start(std::move(plan));
}

void wait_until_finished(const PageTextPrefetch& prefetch) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!prefetch.finished() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool has_unreaped_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

// Runs reads of both documents (a with the prefetch, b on the engine) in a
// job and records, per page, whether its text is the engine's own; cancels
// itself after cancel_after pages (-1: never).
std::string read_in_job(const Document& a, std::shared_ptr<PageTextPrefetch> prefetch, const Document& b,
                        int cancel_after) {
  auto channel = std::make_shared<RecordingChannel>();
  std::string seen;
  auto id = start_background_job("pdf-test", test_engine().queue, channel, [&](JobContext& job) -> Result<Json> {
    PageTextReads reads(job, kPriorityBackground,
                        {{a.id, every_page(a.page_count), std::move(prefetch)}, {b.id, every_page(b.page_count), {}}});
    for (uint32_t step = 0; step < a.page_count + b.page_count; ++step) {
      auto text = reads.next();
      if (!text) {
        seen += text.error().code;
        break;
      }
      const SharedPageText& expected = step < a.page_count ? a.texts[step] : b.texts[step - a.page_count];
      const bool same = (*text)->chars == expected->chars && (*text)->boxes == expected->boxes;
      seen += same ? '.' : 'x';
      if (static_cast<int>(step) == cancel_after) job_registry().cancel_job(job.id());
    }
    return Json::object();
  });
  EXPECT_TRUE(id.has_value());
  EXPECT_TRUE(channel->wait_final());
  return seen;
}

TEST(ComparePageTextReads, HelpersTextsAreTheEnginesInOrder) {
  const Document a = open_document(make_lettered_pdf(24));
  const Document b = open_document(make_lettered_pdf(5));
  const std::string all(29, '.');
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::pair<const char*, const char*>> environment;
    bool wait_for_helpers;  // every page settled before the first read
    uint32_t min_fetched;
  };
  const Case cases[] = {
      {"helpers done first", QV_TEXT_WORKER, {}, true, 24},
      {"helpers and engine together", QV_TEXT_WORKER, {}, false, 0},
      // The pages a failing helper was sent are read again on the engine.
      {"crash and garbage", QV_FAILING_TEXT_WORKER,
       {{"QV_FAILING_WORKER_CRASH", "3"}, {"QV_FAILING_WORKER_GARBAGE", "11"}}, true, 1},
      {"no helper", "/nonexistent/quorvane-text-worker", {}, true, 0},
  };
  for (const Case& c : cases) {
    for (const auto& [name, value] : c.environment) ::setenv(name, value, 1);
    auto prefetch = start_prefetch(a, c.program);
    if (c.wait_for_helpers) wait_until_finished(*prefetch);
    for (const auto& [name, value] : c.environment) ::unsetenv(name);
    const auto counts = prefetch->counts();
    EXPECT_GE(counts.fetched, c.min_fetched) << c.name;
    EXPECT_EQ(read_in_job(a, prefetch, b, -1), all) << c.name;
    prefetch.reset();
    EXPECT_FALSE(has_unreaped_children()) << c.name;
  }
}

TEST(ComparePageTextReads, CancelEndsTheReadsAndTheHelpers) {
  const Document a = open_document(make_lettered_pdf(40));
  const Document b = open_document(make_lettered_pdf(3));
  for (int cancel_after : {0, 5, 41}) {
    auto prefetch = start_prefetch(a, QV_TEXT_WORKER);
    EXPECT_EQ(read_in_job(a, std::move(prefetch), b, cancel_after),
              std::string(static_cast<size_t>(cancel_after) + 1, '.') + "CANCELLED")
        << cancel_after;
    EXPECT_FALSE(has_unreaped_children()) << cancel_after;
  }
}

std::string pages_pdf(int count, int large_page, int extra_page) {
  std::vector<FixturePage> pages;
  for (int page = 0; page < count; ++page) {
    FixturePage fixture;
    fixture.text = "Page " + std::to_string(page);
    if (page == large_page) {
      // Above the render pixel cap at the comparison's scale: drawn smaller.
      fixture.width = 5600;
      fixture.height = 6000;
    }
    pages.push_back(fixture);
    if (page == extra_page) pages.push_back(FixturePage{.text = "Only here"});
  }
  return make_pdf(pages);
}

TEST(ComparePairRenders, HelpersDrawTheEnginesPairsOrLeaveThemToIt) {
  // b has a page of its own after page 9 and a smaller page 4 than a's: the
  // pair (4, 4) is drawn at a's lowered scale, which the helpers do not
  // draw b's page at; a pair whose page was passed already is the engine's
  // as well.
  const DocumentId a = open_test_document(pages_pdf(36, 4, -1));
  const DocumentId b = open_test_document(pages_pdf(35, -1, 9));
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t page = 0; page < 35; ++page) pairs.emplace_back(page, page < 10 ? page : page + 1);
  pairs.insert(pairs.begin() + 21, {19, 20});
  std::string seen;
  auto channel = std::make_shared<RecordingChannel>();
  ::setenv("QUORVANE_TEXT_WORKER", QV_TEXT_WORKER, 1);
  auto id = start_background_job("pdf-test", test_engine().queue, channel, [&](JobContext& job) -> Result<Json> {
    auto helpers = PairRenderHelpers::start(job, a, b);
    ::unsetenv("QUORVANE_TEXT_WORKER");
    if (!helpers) return fail(command_error("NO_HELPERS"));
    PairImages helped, engine;
    for (const auto& [pa, pb] : pairs) {
      if (!helpers->take(pa, pb, helped)) {
        seen += '-';
        continue;
      }
      auto drawn = on_test_engine([&, pa, pb](Engine& e) { return render_pair(e, a, pa, b, pb, engine); });
      if (!drawn) return fail(drawn.error());
      const bool same = helped.scale == engine.scale && helped.a.width == engine.a.width &&
                        helped.a.pixels == engine.a.pixels && helped.b.pixels == engine.b.pixels;
      seen += same ? '.' : 'x';
    }
    return Json::object();
  });
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(channel->wait_final());
  EXPECT_EQ(channel->events().back().dump(), R"({"type":"done"})");
  EXPECT_EQ(seen, "....-" + std::string(16, '.') + "-" + std::string(14, '.'));
  EXPECT_FALSE(has_unreaped_children());
}

}  // namespace
