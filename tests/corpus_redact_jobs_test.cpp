// Every corpus file that opens can be searched, analysed and redacted, or
// the command answers a CommandError or a failed event; the driver never
// goes down (also with the sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

// every: take every n-th file (the sanitizer build is several times slower).
void redact_corpus_files(const DriverOptions& options, size_t every) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  std::vector<std::filesystem::path> files;
  const auto opening = corpus_pdfs_that_open(options);
  for (size_t k = 0; k < opening.size(); k += every) files.push_back(opening[k]);
  const DriverJson marks = {{{"page", 0}, {"rects", {{{"x", 0}, {"y", 100}, {"w", 400}, {"h", 200}}}}}};
  std::vector<DriverJson> requests;
  for (size_t k = 0; k < files.size(); ++k) {
    const int doc = static_cast<int>(k) + 1;
    const int find = doc * 2, apply = doc * 2 + 1;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("find-" + key, "pdf_redact_find_start",
                               {{"doc", doc},
                                {"query", {{"presets", {"email", "phone", "card", "url"}}, {"pattern", "[0-9]+"}, {"pages", {0}}}},
                                {"onEvent", {{"__channel", find}}}}));
    requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", find}}}});
    requests.push_back(request("analyze-" + key, "pdf_redact_analyze", {{"doc", doc}, {"marks", marks}}));
    requests.push_back(request("apply-" + key, "pdf_redact_apply_start",
                               {{"doc", doc}, {"marks", marks}, {"options", {{"overlayText", "X"}, {"rasterDpi", 72}}},
                                {"onEvent", {{"__channel", apply}}}}));
    requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", apply}}}});
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(files.size(), 50u / every);
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down redacting the corpus";
  size_t applied = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].string());
    const int doc = static_cast<int>(k) + 1;
    const auto& analysis = run.reply("analyze-" + std::to_string(k));
    EXPECT_TRUE(analysis.contains("ok") || is_command_error(analysis)) << analysis.dump();
    for (int channel : {doc * 2, doc * 2 + 1}) {
      const auto events = run.channel_events(channel);
      ASSERT_FALSE(events.empty());
      const std::string type = events.back()["type"];
      EXPECT_TRUE(type == "done" || type == "failed") << events.back().dump();
      if (channel == doc * 2 + 1 && type == "done") ++applied;
    }
  }
  EXPECT_GT(applied, files.size() / 2);
}

}  // namespace

TEST(Corpus, EveryFileThatOpensCanBeRedacted) { redact_corpus_files({}, 1); }

TEST(Corpus, SanitizedDriverRedactsEverySecondFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  redact_corpus_files(*options, 2);
}
