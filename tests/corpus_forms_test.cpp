// Every corpus file that opens can have its form listed and, where it has
// fields, flattened, or answers a CommandError; the driver never goes down
// (also with the sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

void list_and_flatten_every_corpus_file(const DriverOptions& options) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto files = corpus_pdfs_that_open(options);

  std::vector<DriverJson> requests;
  int doc = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    ++doc;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("list-" + key, "pdf_forms_list", {{"doc", doc}}));
    requests.push_back(request("flatten-" + key, "pdf_forms_flatten", {{"doc", doc}, {"annotations", false}}));
    requests.push_back(request("reset-" + key, "pdf_forms_reset", {{"doc", doc}}));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(doc, 50);
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down on the corpus";
  size_t listed = 0, with_fields = 0, flattened = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    const auto& list = run.reply("list-" + key);
    ASSERT_TRUE(list.contains("ok") || is_command_error(list)) << files[k] << ": " << list.dump();
    const auto& flatten = run.reply("flatten-" + key);
    ASSERT_TRUE(flatten.contains("ok") || is_command_error(flatten)) << files[k] << ": " << flatten.dump();
    const auto& reset = run.reply("reset-" + key);
    ASSERT_TRUE(reset.contains("ok") || is_command_error(reset)) << files[k] << ": " << reset.dump();
    if (!list.contains("ok")) continue;
    ++listed;
    if (list["ok"].empty()) continue;
    ++with_fields;
    // A document with listed fields has widgets on its pages to flatten.
    EXPECT_TRUE(flatten.contains("ok") || flatten["err"]["code"] != "NOTHING_TO_FLATTEN") << files[k];
    flattened += flatten.contains("ok");
  }
  EXPECT_GT(listed, 50u);
  ::testing::Test::RecordProperty("with_fields", static_cast<int>(with_fields));
  ::testing::Test::RecordProperty("flattened", static_cast<int>(flattened));
}

}  // namespace

TEST(Corpus, EveryFileThatOpensListsItsFormAndFlattens) { list_and_flatten_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverListsAndFlattensFormsWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  list_and_flatten_every_corpus_file(*options);
}
