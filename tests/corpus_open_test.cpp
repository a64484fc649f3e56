// Every corpus file opens to a document state or a clear error, without
// bringing the driver down. With a sanitizer build of the driver available
// (QV_SANITIZED_DRIVER), the same run also has to be free of reports.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"

namespace {

void open_every_corpus_file(const DriverOptions& options) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < files.size(); ++i) {
    requests.push_back(request(i, "pdf_open", {{"path", files[i].string()}}));
  }
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive the corpus";
  size_t opened = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& reply = run.reply(i);
    if (reply.contains("ok")) {
      ++opened;
      EXPECT_GE(reply["ok"]["pageCount"].get<int>(), 0);
    } else {
      ASSERT_TRUE(reply["err"].is_object() && reply["err"]["code"].is_string())
          << files[i] << ": " << reply.dump();
    }
  }
  EXPECT_GT(opened, files.size() / 2);
}

}  // namespace

TEST(Corpus, EveryFileOpensOrGivesACommandError) { open_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverOpensEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  open_every_corpus_file(*options);
}
