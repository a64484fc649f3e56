// Every corpus file that opens can be given page numbers, or answers a
// CommandError; the driver never goes down (also with the sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

void stamp_every_corpus_file(const DriverOptions& options) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  // Each file that opens is opened, stamped and closed in turn.
  const auto files = corpus_pdfs_that_open(options);

  const DriverJson numbers = {{"kind", "pageNumber"},
                              {"items", {{{"slot", "bottomCenter"}, {"text", "Page {n} of {total}"}}}}};
  std::vector<DriverJson> requests;
  int doc = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    ++doc;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("stamp-" + key, "pdf_stamp_text", {{"doc", doc}, {"options", numbers}}));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(doc, 50);
  const auto second = run_driver(requests, options);
  ASSERT_EQ(second.exit_code, 0) << "the driver went down stamping the corpus";
  size_t stamped = 0;
  for (const auto& sent : requests) {
    if (sent["cmd"] != "pdf_stamp_text") continue;
    const auto& reply = second.reply(sent["id"]);
    const bool state = reply.contains("ok") && reply["ok"].contains("pageCount");
    EXPECT_TRUE(state || is_command_error(reply)) << sent.dump() << ": " << reply.dump();
    stamped += state;
  }
  EXPECT_GT(stamped, 50u);
}

}  // namespace

TEST(Corpus, EveryFileThatOpensCanBeStampedWithPageNumbers) { stamp_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverStampsWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  stamp_every_corpus_file(*options);
}
