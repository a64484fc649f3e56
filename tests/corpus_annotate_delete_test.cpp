// Every corpus file that opens and lists an annotation with an id has the
// first such deleted, or answers a CommandError; the driver never goes
// down (also with the sanitizer build). The files and ids are found once
// with the plain driver; only the deleting run uses the driver under test.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

// Runs two batches through the driver: the first lists the annotations of each file that opens,
// the second opens each file that has one with an id, deletes it, lists again and closes. Replies
// are found by request key, so both passes over the results rebuild the keys from the same index.
// It returns void because the ASSERT and GTEST_SKIP macros leave by a plain return.
void delete_first_annotation_of_every_corpus_file(const DriverOptions& options) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto files = corpus_pdfs_that_open({});

  std::vector<DriverJson> listing;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    // Documents are expected to be numbered from 1 in the order they are opened, with no number
    // reused after a close: files[0] is doc 1, files[4] is doc 5. An open that took no number
    // would shift all later ones, hence the list of files that open.
    const int doc = static_cast<int>(k) + 1;
    listing.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    listing.push_back(request("list-" + key, "pdf_annotate_list", {{"doc", doc}}));
    listing.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  // Keeps a nearly empty corpus from passing unnoticed.
  ASSERT_GT(files.size(), 50u);
  const auto listed = run_driver(listing);
  ASSERT_EQ(listed.exit_code, 0) << "the driver went down listing annotations";

  struct Target {
    std::filesystem::path file;
    std::string id;
  };
  std::vector<Target> targets;
  std::vector<DriverJson> deleting;
  for (size_t k = 0; k < files.size(); ++k) {
    const auto& reply = listed.reply("list-" + std::to_string(k));
    ASSERT_TRUE(reply.contains("ok") || is_command_error(reply)) << files[k] << ": " << reply.dump();
    if (!reply.contains("ok")) continue;
    for (const auto& info : reply["ok"]) {
      if (info["id"] == "") continue;
      // Key and number count targets, not files, as this batch is a new driver run: if files 0 and
      // 1 have no ids, file 2 gets key "0" and doc 1. Both are read before the push_back below
      // raises the size.
      const std::string key = std::to_string(targets.size());
      const int doc = static_cast<int>(targets.size()) + 1;
      targets.push_back({files[k], info["id"].get<std::string>()});
      deleting.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
      deleting.push_back(request("delete-" + key, "pdf_annotate_delete", {{"doc", doc}, {"ids", {targets.back().id}}}));
      deleting.push_back(request("list-" + key, "pdf_annotate_list", {{"doc", doc}}));
      deleting.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
      break;
    }
  }
  ASSERT_FALSE(deleting.empty()) << "the corpus holds annotations with ids";
  const auto deleted = run_driver(deleting, options);
  ASSERT_EQ(deleted.exit_code, 0) << "the driver went down deleting annotations";
  for (size_t k = 0; k < targets.size(); ++k) {
    const std::string key = std::to_string(k);
    const auto& reply = deleted.reply("delete-" + key);
    ASSERT_TRUE(reply.contains("ok") || is_command_error(reply)) << targets[k].file << ": " << reply.dump();
    if (!reply.contains("ok")) continue;
    // Listed in the same session, before the close, so this sees the open document after the
    // deletion.
    const auto& after = deleted.reply("list-" + key);
    ASSERT_TRUE(after.contains("ok")) << targets[k].file << ": " << after.dump();
    for (const auto& info : after["ok"]) EXPECT_NE(info["id"], targets[k].id) << targets[k].file;
  }
}

}  // namespace

TEST(Corpus, EveryFileThatOpensDeletesItsFirstAnnotation) { delete_first_annotation_of_every_corpus_file({}); }

TEST(Corpus, SanitizedDriverDeletesAnnotationsWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  delete_first_annotation_of_every_corpus_file(*options);
}
