// Bulk readers of page text with text helper processes: export to text and
// redaction find give byte for byte what the engine alone gives (also when
// helpers crash or answer garbage), and the shared reads never hand out a
// helper's text of a revision the document has left.

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/engine/pdfium_loader.h"
#include "pdf/jobs/job_worker.h"
#include "pdf/pages/page_edits.h"
#include "pdf/textworker/document_text_prefetch.h"
#include "pdf/textworker/page_text_reads.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

bool has_unreaped_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 260 pages of varied lines (enough for helpers): e-mail addresses, phone
// numbers and the word "needle" here and there, a few turned pages, a page
// without text and trailing blanks.
std::string varied_document() {
  std::vector<FixturePage> pages;
  for (int page = 0; page < 260; ++page) {
    FixturePage fixture;
    fixture.text = "Page " + std::to_string(page + 1);
    if (page % 50 == 7) fixture.rotate = 90;
    if (page == 120) {
      pages.push_back(FixturePage{});
      continue;
    }
    fixture.lines = {"Line one of page " + std::to_string(page) + " with some words   ",
                     page % 7 == 0 ? "write to clerk" + std::to_string(page) + "@example.org today"
                                   : "nothing to hide on this line",
                     page % 11 == 0 ? "call +1 555 010 " + std::to_string(1000 + page) : "a needle and more hay",
                     "caf\xe9 na\xefve r\xe9sum\xe9"};
    pages.push_back(std::move(fixture));
  }
  return make_pdf(pages);
}

DriverJson channel_arg(int channel) { return {{"__channel", channel}}; }
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

struct BulkOutcome {
  std::vector<std::string> events;  // every channel's, in channel order
  std::vector<std::string> files;   // the text files written
  bool operator==(const BulkOutcome&) const = default;
};

// Exports every page and a reversed selection to text and runs a redaction
// find over the whole document, in one driver run.
BulkOutcome run_bulk_readers(const fs::path& pdf, const fs::path& out, std::vector<std::string> environment) {
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<uint32_t> reversed;
  for (uint32_t page = 250; page >= 40; --page) reversed.push_back(page);
  DriverOptions options;
  options.environment = std::move(environment);
  const auto run = run_driver(
      {request(1, "pdf_open", {{"path", pdf.string()}}),
       request(2, "pdf_export_start",
               {{"doc", 1}, {"options", {{"kind", "txt"}}}, {"path", (out / "all.txt").string()},
                {"onEvent", channel_arg(1)}}),
       wait_for(1),
       request(3, "pdf_export_start",
               {{"doc", 1}, {"options", {{"kind", "txt"}, {"pages", reversed}}}, {"path", (out / "some").string()},
                {"onEvent", channel_arg(2)}}),
       wait_for(2),
       request(4, "pdf_redact_find_start",
               {{"doc", 1}, {"query", {{"text", "needle"}, {"presets", {"email", "phone"}}}},
                {"onEvent", channel_arg(3)}}),
       wait_for(3)},
      options);
  EXPECT_EQ(run.exit_code, 0);
  BulkOutcome outcome;
  for (int channel = 1; channel <= 3; ++channel) {
    for (const auto& event : run.channel_events(channel)) outcome.events.push_back(event.dump());
  }
  outcome.files = {file_text(out / "all.txt"), file_text(out / "some.txt")};
  return outcome;
}

}  // namespace

TEST(BulkTextReaders, ExportAndRedactionFindAreTheEnginesWithHelpers) {
  if (bulk_text_helpers(260, text_helper_budget()) == 0) GTEST_SKIP() << "fewer than three cores: no helpers";
  const fs::path dir = fresh_test_dir("bulk-text-helpers");
  const fs::path pdf = write_fixture(dir / "varied.pdf", varied_document());
  const auto alone = run_bulk_readers(pdf, dir / "out", {"QUORVANE_TEXT_WORKER="});
  // Progress from 0 and the end of each export; the find's progress from 1.
  ASSERT_EQ(alone.events.size(), (1 + 260 + 1) + (1 + 211 + 1) + (260 + 1));
  EXPECT_EQ(alone.events[261], R"({"type":"done","outputs":[")" + (dir / "out" / "all.txt").string() +
                                   R"("],"state":null,"skipped":0})");
  // The last page, joined to the one before and trimmed at its end.
  EXPECT_TRUE(alone.files[0].ends_with("\n\n\nPage 260\nLine one of page 259 with some words \n"
                                       "write to clerk259@example.org today\na needle and more hay\n"
                                       "caf\xc3\xa9 na\xc3\xafve r\xc3\xa9sum\xc3\xa9\n"));
  EXPECT_NE(alone.events.back().find(R"("source":"email")"), std::string::npos);
  EXPECT_NE(alone.events.back().find(R"("source":"phone")"), std::string::npos);
  EXPECT_NE(alone.events.back().find(R"("source":"search")"), std::string::npos);

  EXPECT_EQ(run_bulk_readers(pdf, dir / "out", {std::string("QUORVANE_TEXT_WORKER=") + QV_TEXT_WORKER}), alone);

  // Helpers that crash (on page 3) or answer garbage (on page 200) cost
  // nothing: the engine reads their pages again. How many pages the helpers
  // read beside the engine depends on the machine's load (the engine may read
  // them all before a helper has started); the shared reads below use
  // helpers' texts, failed ones included, on prefetches that have finished.
  EXPECT_EQ(run_bulk_readers(pdf, dir / "out",
                             {std::string("QUORVANE_TEXT_WORKER=") + QV_FAILING_TEXT_WORKER,
                              "QV_FAILING_WORKER_CRASH=3", "QV_FAILING_WORKER_GARBAGE=200"}),
            alone);
}

namespace {

struct OpenedDocument {
  DocumentId id = 0;
  SharedBytes bytes;
  uint32_t page_count = 0;
};

OpenedDocument open_document(const std::string& pdf) {
  OpenedDocument out;
  out.id = open_test_document(pdf);
  *on_test_engine([&out](Engine& engine) -> Status {
    OpenDocument& document = **get_document(engine, out.id);
    out.bytes = document.pdf.bytes();
    out.page_count = document.page_count();
    return {};
  });
  return out;
}

// Every page's text read ahead by two helpers (program), from the document's
// bytes as opened (revision 1).
std::shared_ptr<PageTextPrefetch> finished_prefetch(const OpenedDocument& document, const char* program) {
  PrefetchPlan plan;
  plan.bytes = document.bytes;
  plan.page_count = document.page_count;
  plan.pages = every_page(document.page_count);
  plan.program = program;
  plan.pdfium_library = load_pdfium_once(default_pdfium_search()).library;
  plan.helpers = 2;
  auto prefetch = PageTextPrefetch::start(std::move(plan));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!prefetch->finished() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return prefetch;
}

// Reads the pages in a job: per page '.' when the text is expected's, 'x'
// otherwise, or the error's code (and the reads end).
std::string read_pages(DocumentId doc, std::vector<uint32_t> pages, std::shared_ptr<PageTextPrefetch> prefetch,
                       const std::vector<SharedPageText>& expected) {
  auto channel = std::make_shared<RecordingChannel>();
  std::string seen;
  auto id = start_background_job("pdf-test", test_engine().queue, channel, [&](JobContext& job) -> Result<Json> {
    const size_t count = pages.size();
    PageTextReads reads(job, kPriorityBackground, {{doc, pages, std::move(prefetch)}});
    for (size_t k = 0; k < count; ++k) {
      auto text = reads.next();
      if (!text) {
        seen += text.error().code;
        break;
      }
      const PageText& want = *expected[pages[k]];
      seen += (*text)->chars == want.chars && (*text)->boxes == want.boxes ? '.' : 'x';
    }
    return Json::object();
  });
  EXPECT_TRUE(id.has_value());
  EXPECT_TRUE(channel->wait_final());
  return seen;
}

}  // namespace

TEST(PageTextReads, HelperTextsOnlyOfTheDocumentsCurrentRevision) {
  struct Case {
    const char* name;
    // What happens to the document after the helpers have read every page.
    bool turn_pages;
    bool close;
    std::string seen;
    // Pages on which the helpers crash or answer garbage: the engine reads
    // those itself.
    const char* crash = "";
    const char* garbage = "";
    uint32_t failed = 0;
  };
  const Case cases[] = {
      {"unchanged", false, false, std::string(30, '.')},
      // Turned pages have other boxes: the engine reads the new texts.
      {"pages turned", true, false, std::string(30, '.')},
      {"closed", false, true, "DOCUMENT_NOT_FOUND"},
      {"helpers that crash or answer garbage", false, false, std::string(30, '.'), "7", "21", 2},
  };
  // Out of order, as a page selection may be.
  std::vector<uint32_t> pages;
  for (uint32_t page = 0; page < 30; ++page) pages.push_back((page * 7) % 30);
  for (const Case& c : cases) {
    const OpenedDocument document = open_document(make_lettered_pdf(30));
    const bool failing = c.failed > 0;
    ::setenv("QV_FAILING_WORKER_CRASH", c.crash, 1);
    ::setenv("QV_FAILING_WORKER_GARBAGE", c.garbage, 1);
    auto prefetch = finished_prefetch(document, failing ? QV_FAILING_TEXT_WORKER : QV_TEXT_WORKER);
    ::unsetenv("QV_FAILING_WORKER_CRASH");
    ::unsetenv("QV_FAILING_WORKER_GARBAGE");
    EXPECT_EQ(prefetch->counts().failed, c.failed) << c.name;
    if (failing) {
      EXPECT_GT(prefetch->counts().fetched, 0u) << c.name;
      EXPECT_LT(prefetch->counts().fetched, 30u) << c.name;
    } else {
      EXPECT_EQ(prefetch->counts().fetched, 30u) << c.name;
    }
    std::vector<SharedPageText> expected;
    *on_test_engine([&](Engine& engine) -> Status {
      if (c.turn_pages) {
        const std::vector<uint32_t> turned = {0, 7, 14, 29};
        if (auto edited = rotate_pages(engine, document.id, turned, 90); !edited) return fail(edited.error());
      }
      for (uint32_t page = 0; page < document.page_count; ++page) {
        expected.push_back(*page_text(engine, document.id, page));
      }
      if (c.close) close_document(engine, document.id);
      return {};
    });
    EXPECT_EQ(read_pages(document.id, pages, std::move(prefetch), expected), c.seen) << c.name;
    EXPECT_FALSE(has_unreaped_children()) << c.name;
  }
}
