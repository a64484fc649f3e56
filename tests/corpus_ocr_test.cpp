// Text recognition over the shared corpus.
//
// In process, every file that opens takes a text layer on its first page, or
// refuses it with a CommandError, and keeps its page count.
//
// Through the driver, a sample of the files (every fifth that opens) goes
// through the whole job on its first page, with a stand-in tesseract that
// always finds one word, then saving and reopening. Each step ends with a
// result, a CommandError or a final job event; the driver never goes down or
// hangs, and with the sanitizer build it reports nothing. A sample, because
// each file costs a 300 dpi render and its PNG (seconds under the sanitizer);
// where the sanitizer build exists only its sweep runs, as it makes the same
// checks and more.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "files/pdf_file.h"
#include "pdf/document/documents.h"
#include "pdf/ocr/text_layer.h"
#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFilesPerDriver = 8;
// Every this many files that open go through the driver sweep.
constexpr size_t kSampleStride = 5;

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
  size_t opening = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    const auto& opened = first.reply(k);
    if (!opened.contains("ok") || opened["ok"]["pageCount"] == 0) continue;
    if (opening++ % kSampleStride == 0) files.push_back(paths[k]);
  }
  ASSERT_GT(opening, paths.size() / 2);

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

TEST(CorpusOcr, EveryFileThatOpensTakesATextLayerOrRefusesIt) {
  const auto paths = corpus_pdfs();
  if (paths.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const std::vector<OcrRun> runs = {{"corpus ", 4, 0, 0, 10, 72, 700}, {"words", 3, 0, 0, 10, 110, 700}};
  size_t written = 0;
  for (const auto& path : paths) {
    auto bytes = read_pdf_file(path);
    if (!bytes) continue;
    auto opened = on_test_engine([bytes = *bytes, name = path.filename().string()](Engine& e) {
      return open_document(e, bytes, std::nullopt, name, std::nullopt);
    });
    if (!opened) continue;
    const DocumentId doc = (*opened)["id"].get<DocumentId>();
    const Json pages = (*opened)["pageCount"];
    if (pages != 0) {
      auto committed = on_test_engine([&](Engine& e) {
        return commit_ocr_text_layer(e, {{{0, runs}}, (*opened)["revision"].get<uint64_t>(), doc, 0});
      });
      if (committed) {
        ++written;
        EXPECT_EQ(committed->state["pageCount"], pages) << path;
        EXPECT_EQ(committed->state["undoLabel"], "ocr") << path;
      } else {
        const std::string code = committed.error().code;
        EXPECT_TRUE(code == "OCR_ENCRYPTED" || code == "OCR_WRITE_FAILED" || code == "PDFIUM_ERROR")
            << path << ": " << code << " " << committed.error().message;
        auto unchanged = on_test_engine([doc](Engine& e) { return document_state(e, doc); });
        ASSERT_TRUE(unchanged) << path;
        EXPECT_EQ((*unchanged)["revision"], (*opened)["revision"]) << path;
      }
    }
    on_test_engine([doc](Engine& e) -> Result<bool> { return close_document(e, doc); });
  }
  EXPECT_GT(written, paths.size() / 2);
}

TEST(CorpusOcr, SampledFilesSurviveRecognitionSaveAndReopen) {
  if (sanitized_driver_options()) GTEST_SKIP() << "the sanitized sweep below covers the same files";
  sweep_corpus({}, "corpus-ocr");
}

TEST(CorpusOcr, SanitizedDriverRecognisesSampledFilesWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  sweep_corpus(*options, "corpus-ocr-sanitized");
}
