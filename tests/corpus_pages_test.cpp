// Every corpus file that opens can have its first page extracted and can be
// merged with a clean file, or answers a CommandError; a merge holds every
// page PDFium showed of the file; the driver never goes down (also with the
// sanitizer build).

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

void extract_and_merge_every_corpus_file(const DriverOptions& options, const std::string& name) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path dir = fresh_test_dir(name);
  const fs::path clean = write_fixture(dir / "clean.pdf", make_lettered_pdf(2));
  // Each file that opens is opened, extracted from and closed in turn.
  // Merges come last: they open documents of their own, which no request
  // names.
  const auto files = corpus_pdfs_that_open(options);

  std::vector<DriverJson> requests;
  std::vector<DriverJson> merges;
  for (size_t k = 0; k < files.size(); ++k) {
    const int doc = static_cast<int>(k) + 1;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("extract-" + key, "pdf_pages_extract",
                               {{"doc", doc}, {"pages", {0}}, {"path", (dir / (key + ".pdf")).string()}}));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
    merges.push_back(request("merge-" + key, "pdf_merge_files",
                             {{"paths", {files[k].string(), clean.string()}}, {"path", (dir / "merged.pdf").string()}}));
  }
  ASSERT_GT(files.size(), 50u);
  requests.insert(requests.end(), merges.begin(), merges.end());
  const auto second = run_driver(requests, options);
  ASSERT_EQ(second.exit_code, 0) << "the driver went down extracting or merging the corpus";
  size_t extracted = 0;
  for (const auto& sent : requests) {
    const std::string cmd = sent["cmd"];
    if (cmd != "pdf_pages_extract" && cmd != "pdf_merge_files") continue;
    const auto& reply = second.reply(sent["id"]);
    EXPECT_TRUE(reply.contains("ok") || is_command_error(reply)) << sent.dump() << ": " << reply.dump();
    extracted += cmd == "pdf_pages_extract" && reply.contains("ok");
    if (cmd == "pdf_merge_files" && reply.contains("ok")) {
      // Never fewer (or more) pages than PDFium showed of the file.
      const std::string key = sent["id"].get<std::string>().substr(std::string("merge-").size());
      EXPECT_EQ(reply["ok"]["pageCount"], second.reply("open-" + key)["ok"]["pageCount"].get<int>() + 2)
          << sent.dump();
    }
  }
  EXPECT_GT(extracted, 50u);
}

}  // namespace

TEST(Corpus, EveryFileThatOpensCanBeExtractedAndMerged) {
  extract_and_merge_every_corpus_file({}, "corpus-pages");
}

TEST(Corpus, SanitizedDriverExtractsAndMergesWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  extract_and_merge_every_corpus_file(*options, "corpus-pages-sanitized");
}
