// Every corpus file that opens can have its hidden information listed and
// removed, then be protected with passwords and saved, or answers a
// CommandError; the driver never goes down (also with the sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The name keeps the output directories of the plain and the sanitizer test apart. The files are
// probed with the same options as the main run, so the list holds what this driver can open.
void sanitize_and_protect_every_corpus_file(const DriverOptions& options, const std::string& name) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path dir = fresh_test_dir(name);
  const auto files = corpus_pdfs_that_open(options);

  const DriverJson everything = {{"metadata", true},      {"attachments", true}, {"scripts", true},
                                 {"annotationAuthors", true}, {"hiddenLayers", true}};
  const DriverJson protection = {{"openPassword", "open"}, {"permissionsPassword", "owner"}, {"allowCopy", false}};
  std::vector<DriverJson> requests;
  // The order within a file matters: the hidden information is listed before it is removed, and
  // protection is applied before the save so that it can reach the written file. Each document is
  // closed before the next is opened, and the numbers run on: k = 0 is document 1, k = 1 is
  // document 2.
  for (size_t k = 0; k < files.size(); ++k) {
    const int doc = static_cast<int>(k) + 1;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("info-" + key, "pdf_redact_hidden_info", {{"doc", doc}}));
    requests.push_back(request("sanitize-" + key, "pdf_redact_sanitize", {{"doc", doc}, {"options", everything}}));
    requests.push_back(request("protect-" + key, "pdf_security_apply", {{"doc", doc}, {"options", protection}}));
    requests.push_back(request("save-" + key, "pdf_save_as", {{"doc", doc}, {"path", (dir / (key + ".pdf")).string()}}));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  // Checked before the long run: with 50 files or fewer, the final count of more than 50 saves
  // could not be reached.
  ASSERT_GT(files.size(), 50u);
  const auto second = run_driver(requests, options);
  ASSERT_EQ(second.exit_code, 0) << "the driver went down sanitising or protecting the corpus";
  size_t protected_files = 0;
  for (const auto& sent : requests) {
    const std::string id = sent["id"];
    // Leaves the info, sanitize, protect and save replies, each of which may be a result or a
    // command error.
    if (id.starts_with("open-") || id.starts_with("close-")) continue;
    const auto& reply = second.reply(sent["id"]);
    EXPECT_TRUE(reply.contains("ok") || is_command_error(reply)) << sent.dump() << ": " << reply.dump();
    // The condition adds 1 for a save that answered "ok" and 0 for anything else, so the last
    // check needs at least 51 written files.
    protected_files += id.starts_with("save-") && reply.contains("ok");
  }
  EXPECT_GT(protected_files, 50u);
}

}  // namespace

TEST(Corpus, EveryFileThatOpensCanBeSanitizedAndProtected) {
  sanitize_and_protect_every_corpus_file({}, "corpus-security");
}

TEST(Corpus, SanitizedDriverSanitizesAndProtectsWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  // The options are dereferenced only here, after the skip above has returned for a build without
  // that driver.
  sanitize_and_protect_every_corpus_file(*options, "corpus-security-sanitized");
}
