// Every corpus file that opens survives a rotation, save as and reopening
// with its page count, or answers a CommandError; the driver never goes down.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(Corpus, EveryFileThatOpensSurvivesRotateSaveAsAndReopen) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path out = fresh_test_dir("corpus-roundtrip");
  // Used for the two runs that only open files. The editing run keeps the default options, since
  // its requests depend on the ones before them.
  DriverOptions pipelined;
  pipelined.pipeline = true;

  // Which files open, and with how many pages.
  std::vector<DriverJson> opens;
  for (size_t i = 0; i < files.size(); ++i)
    opens.push_back(request(i, "pdf_open", {{"path", files[i].string()}}));
  const auto first = run_driver(opens, pipelined);
  ASSERT_EQ(first.exit_code, 0);
  // Filled in step with page_counts, so position k in both means the same file. If files 0 and 2
  // open, openable is {0, 2} and page_counts[1] belongs to files[2].
  std::vector<size_t> openable;
  std::vector<DriverJson> page_counts;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& reply = first.reply(i);
    if (reply.contains("ok")) {
      openable.push_back(i);
      page_counts.push_back(reply["ok"]["pageCount"]);
    } else {
      ASSERT_TRUE(is_command_error(reply)) << files[i] << ": " << reply.dump();
    }
  }
  // With nothing openable, the loops below would pass without checking anything.
  ASSERT_FALSE(openable.empty());

  // One document at a time, so that the k-th open gets id k.
  std::vector<DriverJson> edits;
  for (size_t k = 0; k < openable.size(); ++k) {
    const int doc = static_cast<int>(k) + 1;
    const std::string tag = std::to_string(k);
    edits.push_back(request("open-" + tag, "pdf_open", {{"path", files[openable[k]].string()}}));
    // Gives the save a change to write. Turning a page leaves the page count alone, so the count
    // from the first run still holds after reopening.
    edits.push_back(
        request("rotate-" + tag, "pdf_pages_rotate", {{"doc", doc}, {"pages", {0}}, {"degrees", 90}}));
    edits.push_back(
        request("save-" + tag, "pdf_save_as", {{"doc", doc}, {"path", (out / (tag + ".pdf")).string()}}));
    edits.push_back(request("close-" + tag, "pdf_close", {{"doc", doc}}));
  }
  const auto second = run_driver(edits);
  ASSERT_EQ(second.exit_code, 0) << "the driver went down while editing the corpus";

  std::vector<DriverJson> reopens;
  for (size_t k = 0; k < openable.size(); ++k) {
    const std::string tag = std::to_string(k);
    const fs::path& source = files[openable[k]];
    // Proves the numbering the edits were built on. With any other id, the rotation and the save
    // would have gone to the wrong document.
    ASSERT_EQ(second.reply("open-" + tag)["ok"]["id"], k + 1) << source;
    for (const char* step : {"rotate-", "save-"}) {
      const auto& reply = second.reply(step + tag);
      EXPECT_TRUE(reply.contains("ok") || is_command_error(reply)) << source << ": " << reply.dump();
    }
    if (second.reply("save-" + tag).contains("ok")) {
      // Only saves that succeeded are reopened, and each request keeps k as its id. If save 1
      // failed, the ids are 0 and 2, which still index openable and page_counts correctly.
      reopens.push_back(request(k, "pdf_open", {{"path", (out / (tag + ".pdf")).string()}}));
    }
  }
  const auto third = run_driver(reopens, pipelined);
  ASSERT_EQ(third.exit_code, 0);
  for (const auto& reopen : reopens) {
    // Read back from the request, since the position in reopens differs from k once a save has
    // been left out.
    const size_t k = reopen["id"].get<size_t>();
    const auto& reply = third.reply(k);
    ASSERT_TRUE(reply.contains("ok")) << files[openable[k]] << " does not reopen: " << reply.dump();
    EXPECT_EQ(reply["ok"]["pageCount"], page_counts[k]) << files[openable[k]];
  }
}
