// Image exports whose pages are drawn by page helper processes: the files
// are byte for byte those of the engine alone, a helper that fails ends the
// export with the page's error and no file after it (or the engine drew the
// page), changes and closing reach the export as on the engine, and a
// cancelled export leaves no files and no helper behind.

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/convert/export_document.h"
#include "pdf/convert/export_helpers.h"
#include "pdf/document/documents.h"
#include "pdf/jobs/job_registry.h"
#include "pdf/pages/page_edits.h"
#include "pdf/textworker/worker_process.h"
#include "support/corpus.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/tools.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

struct ExportRun {
  std::vector<Json> events;
  // File name and bytes of every file in the output folder, by name.
  std::vector<std::pair<std::string, std::string>> files;
};

// Exports in this process with helper (empty: no helpers) into a fresh folder
// of that name (runs that are compared use one name, so that their events
// name the same files).
ExportRun run_export(const std::string& name, DocumentId doc, ExportKind kind, uint32_t dpi, const char* helper,
                     const std::function<void(JobId, RecordingChannel&)>& while_running = {}) {
  const fs::path out = fresh_test_dir(name);
  ::setenv(kTextWorkerVariable, helper, 1);
  ExportRequest request;
  request.doc = doc;
  request.kind = kind;
  request.dpi = dpi;
  request.path = out / "a";
  // Helpers always, however busy the machine.
  if (*helper) request.helpers = 3;
  auto channel = std::make_shared<RecordingChannel>();
  auto id = start_background_job("pdf-export", test_engine().queue, channel,
                                 [request](JobContext& job) { return export_job(job, request); });
  EXPECT_TRUE(id.has_value());
  if (while_running) while_running(*id, *channel);
  EXPECT_TRUE(channel->wait_final());
  ::unsetenv(kTextWorkerVariable);
  ExportRun run{channel->events(), {}};
  for (const auto& entry : fs::directory_iterator(out)) {
    run.files.emplace_back(entry.path().filename().string(), read_file_bytes(entry.path()));
  }
  std::sort(run.files.begin(), run.files.end());
  return run;
}

std::string final_event(const ExportRun& run) { return run.events.empty() ? "" : run.events.back().dump(); }

bool has_unreaped_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

constexpr int kHelpedPages = 48;

// Pages of different sizes, turns and content.
DocumentId varied_document() {
  std::vector<FixturePage> pages;
  for (int i = 0; i < kHelpedPages; ++i) {
    FixturePage page;
    page.text = "Page " + std::to_string(i + 1);
    page.lines = {"A line of text on page " + std::to_string(i + 1), "and another one"};
    page.extra_content = "0." + std::to_string(i % 10) + " 0.2 0.6 rg 100 " + std::to_string(100 + 20 * i) +
                         " 300 40 re f";
    page.rotate = (i % 4) * 90;
    if (i % 3 == 1) page.width = 595.3f, page.height = 841.9f;
    if (i == 5) page.crop_box = std::vector<float>{30, 40, 500, 700};
    pages.push_back(page);
  }
  return open_test_document(make_pdf(pages));
}

}  // namespace

TEST(ExportHelperRules, HelpersOnlyForCoresToSpare) {
  struct Case {
    size_t pages_left;
    double idle;
    unsigned cores;
    unsigned helpers;
  } cases[] = {
      {100, 6.0, 8, 3},  // an idle machine: half its idle cores
      {100, 7.9, 8, 3},  // never more than (cores - 1) / 2
      {100, 3.5, 8, 1},  {100, 1.9, 8, 0}, {100, 0.0, 8, 0},  // a busy machine
      {47, 6.0, 8, 0},   // too few pages to pay for a start
      {48, 6.0, 8, 3},   {48, 6.0, 64, 3},  // one helper per 16 pages
      {100, 2.0, 2, 0},  // two cores: none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(export_helper_count(c.pages_left, c.idle, c.cores), c.helpers)
        << c.pages_left << " pages, " << c.idle << " idle of " << c.cores;
  }
  EXPECT_DOUBLE_EQ(idle_cores({100, 400}, {250, 600}, 8), 6.0);
  EXPECT_DOUBLE_EQ(idle_cores({100, 400}, {100, 400}, 8), 0.0);
  EXPECT_DOUBLE_EQ(idle_cores({300, 400}, {100, 600}, 8), 0.0);
  auto now = read_cpu_times();
  ASSERT_TRUE(now);
  EXPECT_LE(now->idle, now->total);
}

TEST(ExportWithHelpers, FilesAreTheEnginesByteForByte) {
  const DocumentId doc = varied_document();
  for (ExportKind kind : {ExportKind::png, ExportKind::jpg}) {
    const std::string name(export_extension(kind));
    const ExportRun alone = run_export("export-" + name, doc, kind, 60, "");
    const ExportRun helped = run_export("export-" + name, doc, kind, 60, QV_TEXT_WORKER);
    ASSERT_EQ(final_event(alone).substr(0, 15), R"({"type":"done",)") << final_event(alone);
    ASSERT_EQ(alone.files.size(), size_t{kHelpedPages}) << name;
    EXPECT_TRUE(helped.files == alone.files) << name;
    EXPECT_EQ(helped.events, alone.events) << name;
  }
  EXPECT_FALSE(has_unreaped_children());
}

TEST(ExportWithHelpers, CorpusFilesExportAsOnTheEngine) {
  // Each corpus file taken as many times as a helped export needs (qpdf
  // joins the copies; files it cannot read are passed over).
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  const fs::path dir = fresh_test_dir("export-corpus-joined");
  int compared = 0;
  for (size_t i = 0; i < files.size() && compared < 3; i += 7) {
    std::string command = "qpdf --empty --pages";
    for (int copy = 0; copy < kHelpedPages; ++copy) command += " " + shell_quote(files[i]);
    const fs::path joined = dir / ("joined-" + std::to_string(i) + ".pdf");
    command += " -- " + shell_quote(joined) + " 2>/dev/null";
    if (run_tool(command).exit_code != 0 || !fs::exists(joined)) continue;
    const std::string bytes = read_file_bytes(joined);
    auto doc = try_open_test_document(bytes, "corpus.pdf");
    if (!doc) continue;
    const ExportRun alone = run_export("export-corpus", *doc, ExportKind::jpg, 36, "");
    const ExportRun helped = run_export("export-corpus", *doc, ExportKind::jpg, 36, QV_TEXT_WORKER);
    EXPECT_EQ(final_event(helped), final_event(alone)) << files[i];
    EXPECT_TRUE(helped.files == alone.files) << files[i];
    on_test_engine([&](Engine& engine) -> Result<bool> { return close_document(engine, *doc); });
    ++compared;
  }
  EXPECT_GE(compared, 2);
  EXPECT_FALSE(has_unreaped_children());
}

TEST(ExportWithHelpers, AFailingHelperEndsTheExportWithThePagesError) {
  const DocumentId doc = varied_document();
  const ExportRun alone = run_export("export-fail-alone", doc, ExportKind::jpg, 60, "");
  struct Case {
    const char* variable;
    uint32_t page;
  } cases[] = {{"QV_FAILING_WORKER_CRASH", 30}, {"QV_FAILING_WORKER_GARBAGE", 40}};
  for (const auto& c : cases) {
    ::setenv(c.variable, std::to_string(c.page).c_str(), 1);
    const ExportRun run = run_export("export-fail-helped", doc, ExportKind::jpg, 60, QV_FAILING_TEXT_WORKER);
    ::unsetenv(c.variable);
    // The engine draws the pages no helper has started yet, the failing one
    // among them at times: the export is then whole.
    if (run.events.back()["type"] == "done") {
      EXPECT_TRUE(run.files == alone.files) << c.variable;
    } else {
      EXPECT_EQ(run.events.back()["code"], "PDFIUM_ERROR") << c.variable;
      // The pages before the failed one are written whole; none after it.
      ASSERT_EQ(run.files.size(), c.page) << c.variable;
      for (size_t i = 0; i < run.files.size(); ++i) EXPECT_TRUE(run.files[i] == alone.files[i]) << c.variable;
    }
    EXPECT_FALSE(has_unreaped_children()) << c.variable;
  }
}

namespace {

// Runs change once the export has written at least two pages.
std::function<void(JobId, RecordingChannel&)> after_two_pages(std::function<void(JobId)> change) {
  return [change = std::move(change)](JobId id, RecordingChannel& channel) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      const auto events = channel.events();
      if (!events.empty() && events.back().value("done", 0) >= 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    change(id);
  };
}

}  // namespace

TEST(ExportWithHelpers, ChangesDuringTheExportReachItsLaterPages) {
  // Pages after a change show it, as when the engine draws every page: the
  // helpers, which hold the bytes from before, are let go.
  const std::string pdf = make_lettered_pdf(kHelpedPages);
  const DocumentId reference = open_test_document(pdf);
  std::vector<uint32_t> all(kHelpedPages);
  for (uint32_t page = 0; page < all.size(); ++page) all[page] = page;
  on_test_engine([&](Engine& engine) { return rotate_pages(engine, reference, all, 90); });
  const ExportRun turned = run_export("export-change", reference, ExportKind::jpg, 50, "");

  const DocumentId doc = open_test_document(pdf);
  const ExportRun run = run_export("export-change", doc, ExportKind::jpg, 50, QV_TEXT_WORKER, after_two_pages([&](JobId) {
    on_test_engine([&](Engine& engine) { return rotate_pages(engine, doc, all, 90); });
  }));
  ASSERT_EQ(run.files.size(), size_t{kHelpedPages});
  EXPECT_EQ(run.events.back()["type"], "done");
  EXPECT_TRUE(run.files.back() == turned.files.back());
  EXPECT_FALSE(run.files.front() == turned.files.front());

  // A document closed during the export ends it as on the engine.
  const ExportRun closed = run_export("export-close", doc, ExportKind::jpg, 150, QV_TEXT_WORKER, after_two_pages([&](JobId) {
    on_test_engine([&](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  }));
  EXPECT_EQ(final_event(closed), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
  EXPECT_LT(closed.files.size(), size_t{kHelpedPages});
  EXPECT_FALSE(has_unreaped_children());
}

TEST(ExportWithHelpers, ACancelledExportLeavesNoFilesAndNoHelpers) {
  const DocumentId doc = open_test_document(make_lettered_pdf(kHelpedPages));
  const ExportRun run =
      run_export("export-cancel-helped", doc, ExportKind::png, 300, QV_TEXT_WORKER,
                 after_two_pages([](JobId id) { EXPECT_TRUE(job_registry().cancel_job(id)); }));
  EXPECT_EQ(final_event(run), R"({"type":"cancelled"})");
  EXPECT_TRUE(run.files.empty());
  EXPECT_FALSE(has_unreaped_children());
}
