// Every corpus file that opens can have its first page's objects listed and
// edited (text, a move, a whiteout, a link, an edit of its first object), or
// answers a CommandError; the driver never goes down (also with the
// sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace {

// The sanitizer build runs the listing and one edit per file only: it is
// many times slower.
void edit_every_corpus_file(const DriverOptions& options, bool every_edit) {
  // The skip returns from this helper only, which is enough because both tests do nothing after
  // calling it.
  if (corpus_pdfs().empty())
    GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto files = corpus_pdfs_that_open(options);

  const DriverJson rect = {{"x", 20}, {"y", 20}, {"w", 40}, {"h", 20}};
  std::vector<DriverJson> requests;
  // Ids are counted here, not read from the replies, so all requests can be built before the
  // driver runs. This relies on every open succeeding and ids rising from 1: files[0] is document
  // 1, files[2] is document 3. A failed open would shift the ids after it.
  int doc = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    ++doc;
    const std::string key = std::to_string(k);
    // Takes its arguments by value and doc by reference, so each call names the current file's
    // document and its first page.
    auto on_page = [&](DriverJson args) {
      args["doc"] = doc;
      args["page"] = 0;
      return args;
    };
    requests.push_back(
        request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(
        request("objects-" + key, "pdf_content_objects", on_page({})));
    if (every_edit) {
      requests.push_back(
          request("edit-" + key, "pdf_content_edit_text",
                  on_page({{"index", 0},
                           {"change", {{"text", "Changed"}, {"size", 9}}}})));
      requests.push_back(request("move-" + key, "pdf_content_transform",
                                 on_page({{"index", 0}, {"rect", rect}})));
    }
    // Sent in both modes, since the count of successful edits at the end rests on this command
    // alone.
    requests.push_back(request("text-" + key, "pdf_content_add_text",
                               on_page({{"spec",
                                         {{"x", 30},
                                          {"y", 30},
                                          {"text", "Note"},
                                          {"size", 10},
                                          {"color", "#000000"}}}})));
    if (every_edit) {
      requests.push_back(request("white-" + key, "pdf_content_whiteout",
                                 on_page({{"rect", rect}})));
      requests.push_back(request(
          "link-" + key, "pdf_content_add_link",
          on_page({{"link", {{"rect", rect}, {"uri", "example.com"}}}})));
    }
    // Closing before the next open keeps one document open at a time.
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  // doc now equals the number of files, so a nearly empty corpus cannot pass.
  ASSERT_GT(doc, 50);
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down editing the corpus";
  size_t edited = 0;
  for (const auto& sent : requests) {
    const std::string command = sent["cmd"];
    // Replies to opens and closes are not checked here.
    if (!command.starts_with("pdf_content_"))
      continue;
    const auto& reply = run.reply(sent["id"]);
    EXPECT_TRUE(reply.contains("ok") || is_command_error(reply))
        << sent.dump() << ": " << reply.dump();
    // Adds 1 when text was added, otherwise 0.
    edited += command == "pdf_content_add_text" && reply.contains("ok");
  }
  // Refusals pass the check above, so without this a driver refusing every edit would pass.
  EXPECT_GT(edited, 50u);
}

} // namespace

TEST(Corpus, EveryFileThatOpensCanHaveItsContentEdited) {
  edit_every_corpus_file({}, true);
}

TEST(Corpus, SanitizedDriverEditsContentWithoutReports) {
  const auto options = sanitized_driver_options();
  // The skip leaves the test, so options holds a value when dereferenced below.
  if (!options)
    GTEST_SKIP() << "no sanitizer build of the driver in this build";
  edit_every_corpus_file(*options, false);
}
