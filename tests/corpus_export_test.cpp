// Exports survive every corpus file that opens: each job ends with "done" or
// "failed" and a code, never a crash or a job that does not end. Files take
// turns at the text and the image export (every written file is synced to
// disk, which is what an export of the whole corpus twice would spend its
// time on).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

void export_every_corpus_file(const DriverOptions& options) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path out = fresh_test_dir("corpus-export");

  DriverOptions pipelined = options;
  pipelined.pipeline = true;
  std::vector<DriverJson> probes;
  for (size_t i = 0; i < files.size(); ++i) probes.push_back(request(i, "pdf_open", {{"path", files[i].string()}}));
  const auto probe = run_driver(probes, pipelined);
  ASSERT_EQ(probe.exit_code, 0);
  std::vector<size_t> openable;
  for (size_t i = 0; i < files.size(); ++i) {
    if (probe.reply(i).contains("ok")) openable.push_back(i);
  }

  std::vector<DriverJson> requests;
  const std::vector<std::pair<std::string, DriverJson>> kinds = {
      {"txt", {{"kind", "txt"}}},
      {"png", {{"kind", "png"}, {"dpi", 36}, {"pages", {0}}}},
  };
  for (size_t k = 0; k < openable.size(); ++k) {
    const int doc = static_cast<int>(k + 1);
    requests.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[openable[k]].string()}}));
    {
      const size_t j = k % kinds.size();
      const int channel = static_cast<int>(k);
      const fs::path path = out / (std::to_string(k) + "." + kinds[j].first);
      requests.push_back(request("export-" + std::to_string(channel), "pdf_export_start",
                                 {{"doc", doc}, {"options", kinds[j].second}, {"path", path.string()},
                                  {"onEvent", {{"__channel", channel}}}}));
      requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", channel}}}});
    }
    requests.push_back(request("close-" + std::to_string(k), "pdf_close", {{"doc", doc}}));
  }
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive exporting the corpus";
  for (size_t k = 0; k < openable.size(); ++k) {
    {
      const size_t j = k % kinds.size();
      const int channel = static_cast<int>(k);
      const auto events = run.channel_events(channel);
      ASSERT_FALSE(events.empty()) << files[openable[k]] << " " << kinds[j].first;
      const auto& last = events.back();
      EXPECT_TRUE(last["type"] == "done" || (last["type"] == "failed" && last["code"].is_string()))
          << files[openable[k]] << " " << kinds[j].first << ": " << last.dump();
    }
  }
}

}  // namespace

TEST(CorpusExport, EveryExportEndsOnEveryFile) { export_every_corpus_file({}); }
