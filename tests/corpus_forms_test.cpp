// Every corpus file that opens can have its form listed and, where it has
// fields, flattened, or answers a CommandError; the driver never goes down
// (also with the sanitizer build). Only files with fields are flattened, so
// the sweep costs one parse per file.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

void list_and_flatten_every_corpus_file(const DriverOptions& options) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto files = corpus_pdfs_that_open(options);

  std::vector<DriverJson> listing;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    const int doc = static_cast<int>(k) + 1;
    listing.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    listing.push_back(request("list-" + key, "pdf_forms_list", {{"doc", doc}}));
    listing.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(files.size(), 50u);
  const auto listed = run_driver(listing, options);
  ASSERT_EQ(listed.exit_code, 0) << "the driver went down listing forms";

  std::vector<DriverJson> flattening;
  std::vector<std::filesystem::path> with_fields;
  size_t answered = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const auto& reply = listed.reply("list-" + std::to_string(k));
    ASSERT_TRUE(reply.contains("ok") || is_command_error(reply)) << files[k] << ": " << reply.dump();
    answered += reply.contains("ok");
    if (!reply.contains("ok") || reply["ok"].empty()) continue;
    const std::string key = std::to_string(with_fields.size());
    const int doc = static_cast<int>(with_fields.size()) + 1;
    with_fields.push_back(files[k]);
    flattening.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    flattening.push_back(request("flatten-" + key, "pdf_forms_flatten", {{"doc", doc}, {"annotations", false}}));
    flattening.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  EXPECT_GT(answered, 50u);
  if (flattening.empty()) return;
  const auto flattened = run_driver(flattening, options);
  ASSERT_EQ(flattened.exit_code, 0) << "the driver went down flattening forms";
  for (size_t k = 0; k < with_fields.size(); ++k) {
    const auto& reply = flattened.reply("flatten-" + std::to_string(k));
    ASSERT_TRUE(reply.contains("ok") || is_command_error(reply)) << with_fields[k] << ": " << reply.dump();
    // Listed fields have widgets on pages, so there is something to flatten.
    if (!reply.contains("ok")) EXPECT_NE(reply["err"]["code"], "NOTHING_TO_FLATTEN") << with_fields[k];
  }
}

}  // namespace

TEST(Corpus, EveryFileThatOpensListsItsFormAndFlattens) { list_and_flatten_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverListsAndFlattensFormsWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  list_and_flatten_every_corpus_file(*options);
}
