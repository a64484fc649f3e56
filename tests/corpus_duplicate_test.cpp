// Every corpus file that opens survives duplicating a page and the steps
// that follow it: drawing the copy, saving, undoing and reopening the saved
// file. Each step answers a result or a CommandError; the driver never goes
// down or hangs, and with the sanitizer build it reports nothing. The files
// are shared out to a few drivers running side by side.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFilesPerDriver = 12;

bool answered(const DriverJson& reply) {
  return reply.contains("ok") || reply.contains("bytes") || is_command_error(reply);
}

struct SweptFile {
  fs::path path;
  int pages = 0;  // as opened
  fs::path saved;
};

std::string tag(size_t k, const char* step) { return std::to_string(k) + " " + step; }

// What went wrong with one file in a run; empty when nothing did.
std::string check_file(const DriverRun& run, size_t k, const SweptFile& file) {
  for (const char* step : {"open", "duplicate", "render", "save", "undo", "reopen", "render-reopened"}) {
    if (!answered(run.reply(tag(k, step)))) return std::string(step) + " answered " + run.reply(tag(k, step)).dump();
  }
  const auto& opened = run.reply(tag(k, "open"));
  if (!opened.contains("ok")) return "it opened before but not now: " + opened.dump();
  const auto& duplicated = run.reply(tag(k, "duplicate"));
  if (!duplicated.contains("ok")) return {};
  if (duplicated["ok"]["pageCount"] != file.pages + 1) return "the copy is missing: " + duplicated.dump();
  const auto& undone = run.reply(tag(k, "undo"));
  if (undone.contains("ok") && undone["ok"]["pageCount"] != file.pages) return "undo left " + undone.dump();
  const auto& reopened = run.reply(tag(k, "reopen"));
  if (!reopened.contains("ok")) return "the saved file does not reopen: " + reopened.dump();
  if (run.reply(tag(k, "save")).contains("ok") && reopened["ok"]["pageCount"] != file.pages + 1) {
    return "the saved file lost the copy: " + reopened.dump();
  }
  return {};
}

// Runs one driver over files [begin, end) and fills in their faults.
void sweep_files(const std::vector<SweptFile>& files, size_t begin, size_t end, DriverOptions options,
                 std::vector<std::string>& faults) {
  // A hang ends the driver instead of stalling the test.
  options.command_prefix = "timeout -s KILL 300";
  auto render = [](size_t k, const char* step, int doc) {
    return request(tag(k, step), "pdf_render",
                   {{"doc", doc}, {"page", 1}, {"scale", 0.5}, {"tile", {0, 0, 512, 512}}});
  };
  std::vector<DriverJson> requests;
  int doc = 0;
  for (size_t k = begin; k < end; ++k) {
    // The saved path holds the original until a save replaces it, so that
    // the reopen opens something whether or not the save worked, and every
    // later document gets the id counted here.
    fs::copy_file(files[k].path, files[k].saved, fs::copy_options::overwrite_existing);
    const int opened = ++doc;
    const int reopened = ++doc;
    requests.push_back(request(tag(k, "open"), "pdf_open", {{"path", files[k].path.string()}}));
    requests.push_back(request(tag(k, "duplicate"), "pdf_pages_duplicate", {{"doc", opened}, {"pages", {0}}}));
    requests.push_back(render(k, "render", opened));
    requests.push_back(request(tag(k, "save"), "pdf_save_as", {{"doc", opened}, {"path", files[k].saved.string()}}));
    requests.push_back(request(tag(k, "undo"), "pdf_undo", {{"doc", opened}}));
    requests.push_back(request(tag(k, "close"), "pdf_close", {{"doc", opened}}));
    requests.push_back(request(tag(k, "reopen"), "pdf_open", {{"path", files[k].saved.string()}}));
    requests.push_back(render(k, "render-reopened", reopened));
    requests.push_back(request(tag(k, "close-reopened"), "pdf_close", {{"doc", reopened}}));
  }
  const auto run = run_driver(requests, options);
  for (size_t k = begin; k < end; ++k) {
    if (run.exit_code != 0) {
      const std::string last = run.lines.empty() ? "none" : run.lines.back().value("id", DriverJson()).dump();
      faults[k] = "the driver running it ended with status " + std::to_string(run.exit_code) +
                  " after the answer to " + last;
      fs::remove(files[k].saved);
      continue;
    }
    try {
      faults[k] = check_file(run, k, files[k]);
    } catch (const std::exception& error) {
      faults[k] = error.what();
    }
    fs::remove(files[k].saved);
  }
}

void sweep_corpus(const DriverOptions& options, const std::string& name) {
  const auto paths = corpus_pdfs();
  if (paths.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path dir = fresh_test_dir(name);

  // Which files open, and with how many pages.
  std::vector<DriverJson> opens;
  for (size_t k = 0; k < paths.size(); ++k) {
    opens.push_back(request(k, "pdf_open", {{"path", paths[k].string()}}));
  }
  const auto first = run_driver(opens, options);
  ASSERT_EQ(first.exit_code, 0);
  std::vector<SweptFile> files;
  for (size_t k = 0; k < paths.size(); ++k) {
    const auto& opened = first.reply(k);
    if (!opened.contains("ok") || opened["ok"]["pageCount"] == 0) continue;
    files.push_back({paths[k], opened["ok"]["pageCount"].get<int>(), dir / (std::to_string(k) + ".pdf")});
  }
  ASSERT_GT(files.size(), paths.size() / 2);

  std::vector<std::string> faults(files.size());
  std::atomic<size_t> next_batch = 0;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t begin = kFilesPerDriver * next_batch++; begin < files.size();
           begin = kFilesPerDriver * next_batch++) {
        sweep_files(files, begin, std::min(files.size(), begin + kFilesPerDriver), options, faults);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t k = 0; k < files.size(); ++k) EXPECT_EQ(faults[k], "") << files[k].path;
}

}  // namespace

TEST(CorpusDuplicate, EveryFileThatOpensSurvivesDuplicateSaveUndoAndReopen) { sweep_corpus({}, "corpus-duplicate"); }

TEST(CorpusDuplicate, SanitizedDriverDuplicatesEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  sweep_corpus(*options, "corpus-duplicate-sanitized");
}
