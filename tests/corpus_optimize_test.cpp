// Optimising every corpus file that opens: each job ends with "done" and a
// file no larger than the input, or with "failed" and a code; the driver
// survives; every output passes qpdf --check when its input did. The files
// are split into four shards that ctest runs side by side.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kShards = 4;

void optimize_corpus_shard(size_t shard) {
  const auto all = corpus_pdfs();
  if (all.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  std::vector<fs::path> files;
  for (size_t i = shard; i < all.size(); i += kShards) files.push_back(all[i]);
  const fs::path out = fresh_test_dir("corpus-optimize-" + std::to_string(shard));

  // Every file is opened; those that open are optimised into a new file and
  // closed again, so documents never pile up.
  std::vector<DriverJson> requests;
  for (size_t k = 0; k < files.size(); ++k) {
    requests.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[k].string()}}));
  }
  const auto probe = run_driver(requests, {.pipeline = true});
  ASSERT_EQ(probe.exit_code, 0);
  requests.clear();
  std::vector<size_t> opened;
  for (size_t k = 0; k < files.size(); ++k) {
    if (!probe.reply("open-" + std::to_string(k)).contains("ok")) continue;
    const int doc = static_cast<int>(opened.size() + 1);
    const int channel = static_cast<int>(opened.size());
    opened.push_back(k);
    requests.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("optimize-" + std::to_string(k), "pdf_optimize_start",
                               {{"doc", doc},
                                {"options", {{"level", k % 2 ? "small" : "balanced"},
                                             {"path", (out / (std::to_string(k) + ".pdf")).string()}}},
                                {"onEvent", {{"__channel", channel}}}}));
    requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", channel}}}});
    requests.push_back(request("close-" + std::to_string(k), "pdf_close", {{"doc", doc}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive optimising the corpus";

  size_t done = 0;
  for (size_t j = 0; j < opened.size(); ++j) {
    const fs::path& input = files[opened[j]];
    const auto events = run.channel_events(static_cast<uint64_t>(j));
    ASSERT_FALSE(events.empty()) << input;
    const auto& last = events.back();
    if (last["type"] == "failed") {
      EXPECT_TRUE(last["code"].is_string()) << input << ": " << last.dump();
      continue;
    }
    ASSERT_EQ(last["type"], "done") << input << ": " << last.dump();
    ++done;
    const fs::path output = out / (std::to_string(opened[j]) + ".pdf");
    ASSERT_TRUE(fs::exists(output)) << input;
    EXPECT_LE(fs::file_size(output), fs::file_size(input)) << input;
    // The input is checked only when its output does not pass.
    if (run_qpdf_tool("--check " + output.string()).exit_code != 0) {
      EXPECT_NE(run_qpdf_tool("--check " + input.string()).exit_code, 0) << input << " -> " << output;
    }
  }
  EXPECT_GT(done, opened.size() / 2);
}

}  // namespace

TEST(CorpusOptimize, Shard0) { optimize_corpus_shard(0); }
TEST(CorpusOptimize, Shard1) { optimize_corpus_shard(1); }
TEST(CorpusOptimize, Shard2) { optimize_corpus_shard(2); }
TEST(CorpusOptimize, Shard3) { optimize_corpus_shard(3); }
