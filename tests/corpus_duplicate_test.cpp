// Every corpus file that opens survives duplicating a page and the steps
// that follow it: drawing the copy, saving, undoing and reopening the saved
// file. Each step answers a result or a CommandError; the driver never goes
// down or hangs, and with the sanitizer build it reports nothing. One driver
// per file (so that a failure names its file), several at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

bool is_command_error(const DriverJson& reply) {
  return reply.contains("err") && reply["err"].is_object() && reply["err"]["code"].is_string();
}

bool answered(const DriverJson& reply) { return reply.contains("ok") || reply.contains("bytes") || is_command_error(reply); }

// What went wrong with one file; empty when nothing did.
std::string sweep_file(const fs::path& file, const fs::path& saved, DriverOptions options) {
  // A hang ends the driver and names the file instead of stalling the test.
  options.command_prefix = "timeout -s KILL 120";
  auto render = [](const std::string& id, int doc) {
    return request(id, "pdf_render", {{"doc", doc}, {"page", 1}, {"scale", 0.5}, {"tile", {0, 0, 512, 512}}});
  };
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("duplicate", "pdf_pages_duplicate", {{"doc", 1}, {"pages", {0}}}),
                               render("render", 1),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
                               request("undo", "pdf_undo", {{"doc", 1}}),
                               request("reopen", "pdf_open", {{"path", saved.string()}}),
                               render("render-reopened", 2)},
                              options);
  if (run.exit_code != 0) return "the driver ended with status " + std::to_string(run.exit_code);
  const auto& opened = run.reply("open");
  if (!opened.contains("ok")) return {};
  for (const char* id : {"duplicate", "render", "save", "undo", "reopen", "render-reopened"}) {
    if (!answered(run.reply(id))) return std::string(id) + " answered " + run.reply(id).dump();
  }
  const auto pages = opened["ok"]["pageCount"].get<int>();
  const auto& duplicated = run.reply("duplicate");
  if (!duplicated.contains("ok")) return {};
  if (duplicated["ok"]["pageCount"] != pages + 1) return "the copy is missing: " + duplicated.dump();
  if (run.reply("undo").contains("ok") && run.reply("undo")["ok"]["pageCount"] != pages) {
    return "undo left " + run.reply("undo").dump();
  }
  if (run.reply("save").contains("ok")) {
    const auto& reopened = run.reply("reopen");
    if (!reopened.contains("ok") || reopened["ok"]["pageCount"] != pages + 1) {
      return "the saved copy does not reopen: " + reopened.dump();
    }
  }
  return {};
}

void sweep_corpus(const DriverOptions& options, const std::string& name) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path dir = fresh_test_dir(name);

  std::vector<std::string> faults(files.size());
  std::atomic<size_t> next = 0;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t k = next++; k < files.size(); k = next++) {
        const fs::path saved = dir / (std::to_string(k) + ".pdf");
        try {
          faults[k] = sweep_file(files[k], saved, options);
        } catch (const std::exception& error) {
          faults[k] = error.what();
        }
        fs::remove(saved);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t k = 0; k < files.size(); ++k) EXPECT_EQ(faults[k], "") << files[k];
}

}  // namespace

TEST(CorpusDuplicate, EveryFileThatOpensSurvivesDuplicateSaveUndoAndReopen) { sweep_corpus({}, "corpus-duplicate"); }

TEST(CorpusDuplicate, SanitizedDriverDuplicatesEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  sweep_corpus(*options, "corpus-duplicate-sanitized");
}
