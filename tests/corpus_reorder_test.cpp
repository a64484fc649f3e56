// Every corpus file that opens survives a reorder (its pages reversed)
// through the object-level rewrite with its page count, or answers a
// CommandError; the driver never goes down.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"

namespace {

void reverse_every_corpus_file(const DriverOptions& options) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";

  // The page counts are only known once a file is open: a first run finds
  // them, a second one reverses, one document at a time so that the k-th
  // successful open gets id k.
  std::vector<DriverJson> opens;
  for (size_t k = 0; k < files.size(); ++k) {
    opens.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[k].string()}}));
  }
  const auto first = run_driver(opens, options);
  ASSERT_EQ(first.exit_code, 0);

  std::vector<DriverJson> reorders;
  std::vector<size_t> counts(files.size(), 0);
  int doc = 0;
  size_t rewritten = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const auto& opened = first.reply("open-" + std::to_string(k));
    if (!opened.contains("ok")) continue;
    counts[k] = opened["ok"]["pageCount"].get<size_t>();
    DriverJson reversed = DriverJson::array();
    for (size_t i = counts[k]; i-- > 0;) reversed.push_back(i);
    rewritten += counts[k] > 1;
    ++doc;
    reorders.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[k].string()}}));
    reorders.push_back(request(k, "pdf_pages_reorder", {{"doc", doc}, {"order", reversed}}));
    reorders.push_back(request("close-" + std::to_string(k), "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(rewritten, 50u);
  const auto second = run_driver(reorders, options);
  ASSERT_EQ(second.exit_code, 0) << "the driver went down while reordering the corpus";
  for (const auto& sent : reorders) {
    if (sent["cmd"] != "pdf_pages_reorder") continue;
    const size_t k = sent["id"].get<size_t>();
    const auto& reply = second.reply(k);
    if (reply.contains("ok")) {
      EXPECT_EQ(reply["ok"]["pageCount"], counts[k]) << files[k];
    } else {
      EXPECT_TRUE(is_command_error(reply)) << files[k] << ": " << reply.dump();
    }
  }
}

}  // namespace

TEST(Corpus, EveryFileThatOpensSurvivesReversingItsPages) { reverse_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverReversesEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  reverse_every_corpus_file(*options);
}
