// Every corpus file that opens survives text recognition of its first page
// (with a stand-in tesseract that always finds one word, so that every file
// goes through the commit of a text layer), saving and reopening. Each step
// ends with a result, a CommandError or a final job event; the driver never
// goes down or hangs, and with the sanitizer build it reports nothing.
// Each file costs a 300 dpi render and a PNG of it (about half a second), so
// where the sanitizer build exists only its sweep runs: it makes the same
// checks and more.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFilesPerDriver = 16;

const char* kWordFinder = R"(#!/bin/sh
if [ "$1" = "--list-langs" ]; then printf 'List of available languages (1):\neng\n'; exit 0; fi
printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n'
printf '5\t1\t1\t1\t1\t1\t10\t10\t80\t20\t90\tcorpus\n'
)";

std::string tag(size_t k, const char* step) { return std::to_string(k) + " " + step; }

bool answered(const DriverJson& reply) {
  return reply.contains("ok") || (reply.contains("err") && reply["err"].is_object());
}

std::string check_file(const DriverRun& run, size_t k, uint64_t channel) {
  for (const char* step : {"open", "ocr", "save", "close", "reopen"}) {
    if (!answered(run.reply(tag(k, step)))) return std::string(step) + " answered " + run.reply(tag(k, step)).dump();
  }
  const auto events = run.channel_events(channel);
  if (events.empty()) return "the job sent no event";
  const auto& last = events.back();
  if (last["type"] == "failed" && last["code"].is_string()) return {};
  if (last["type"] != "done") return "the job ended with " + last.dump();
  if (last["state"]["pageCount"] != run.reply(tag(k, "open"))["ok"]["pageCount"]) return "pages changed: " + last.dump();
  if (!run.reply(tag(k, "save")).contains("ok")) return {};
  if (!run.reply(tag(k, "reopen")).contains("ok")) return "the saved file does not reopen";
  return {};
}

void sweep_files(const std::vector<fs::path>& files, size_t begin, size_t end, DriverOptions options,
                 const fs::path& dir, std::vector<std::string>& faults) {
  options.command_prefix = "timeout -s KILL 300";
  std::vector<DriverJson> requests;
  int doc = 0;
  for (size_t k = begin; k < end; ++k) {
    const fs::path saved = dir / (std::to_string(k) + ".pdf");
    fs::copy_file(files[k], saved, fs::copy_options::overwrite_existing);
    const int opened = ++doc;
    ++doc;  // the reopened copy
    requests.push_back(request(tag(k, "open"), "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request(tag(k, "ocr"), "pdf_ocr_start",
                               {{"doc", opened},
                                {"options", {{"language", "eng"}, {"pages", {0}}, {"skipText", false}}},
                                {"onEvent", {{"__channel", k}}}}));
    requests.push_back(DriverJson{{"cmd", "@wait"}, {"args", {{"channel", k}}}});
    requests.push_back(request(tag(k, "save"), "pdf_save_as", {{"doc", opened}, {"path", saved.string()}}));
    requests.push_back(request(tag(k, "close"), "pdf_close", {{"doc", opened}}));
    requests.push_back(request(tag(k, "reopen"), "pdf_open", {{"path", saved.string()}}));
    requests.push_back(request(tag(k, "close-reopened"), "pdf_close", {{"doc", opened + 1}}));
  }
  const auto run = run_driver(requests, options);
  for (size_t k = begin; k < end; ++k) {
    fs::remove(dir / (std::to_string(k) + ".pdf"));
    if (run.exit_code != 0) {
      faults[k] = "the driver running it ended with status " + std::to_string(run.exit_code);
      continue;
    }
    try {
      faults[k] = check_file(run, k, k);
    } catch (const std::exception& error) {
      faults[k] = error.what();
    }
  }
}

void sweep_corpus(DriverOptions options, const std::string& name) {
  const auto paths = corpus_pdfs();
  if (paths.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path dir = fresh_test_dir(name);
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin" / "tesseract") << kWordFinder;
  fs::permissions(dir / "bin" / "tesseract", fs::perms::owner_all);
  options.environment.push_back("PATH=" + (dir / "bin").string() + ":/usr/bin:/bin");

  // Which files open with at least one page.
  std::vector<DriverJson> opens;
  for (size_t k = 0; k < paths.size(); ++k) opens.push_back(request(k, "pdf_open", {{"path", paths[k].string()}}));
  const auto first = run_driver(opens, options);
  ASSERT_EQ(first.exit_code, 0);
  std::vector<fs::path> files;
  for (size_t k = 0; k < paths.size(); ++k) {
    const auto& opened = first.reply(k);
    if (opened.contains("ok") && opened["ok"]["pageCount"] != 0) files.push_back(paths[k]);
  }
  ASSERT_GT(files.size(), paths.size() / 2);

  std::vector<std::string> faults(files.size());
  std::atomic<size_t> next_batch = 0;
  // A job of one page keeps its driver busy on about one core.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() * 3 / 4, 1u, 6u);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t begin = kFilesPerDriver * next_batch++; begin < files.size();
           begin = kFilesPerDriver * next_batch++) {
        sweep_files(files, begin, std::min(files.size(), begin + kFilesPerDriver), options, dir, faults);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t k = 0; k < files.size(); ++k) EXPECT_EQ(faults[k], "") << files[k];
}

}  // namespace

TEST(CorpusOcr, EveryFileThatOpensSurvivesRecognitionSaveAndReopen) {
  if (sanitized_driver_options()) GTEST_SKIP() << "the sanitized sweep below covers every file";
  sweep_corpus({}, "corpus-ocr");
}

TEST(CorpusOcr, SanitizedDriverRecognisesEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  sweep_corpus(*options, "corpus-ocr-sanitized");
}
