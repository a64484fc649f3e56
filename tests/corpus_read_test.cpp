// Every reading command survives every corpus file that opens: an answer or a
// clear error, never a crash and never a search that does not end. With a
// sanitizer build of the driver available (QV_SANITIZED_DRIVER), the same
// run also has to be free of reports.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"

namespace {

// An answer is either an "ok" or an "err" object whose "code" is a string. An "err" that is plain
// text, or a reply with neither key, does not count. The key is looked up with contains first
// because the reply is const, so indexing could not add a missing one.
bool is_answer(const DriverJson& reply) {
  return reply.contains("ok") || (reply.contains("err") && reply["err"].is_object() &&
                                  reply["err"]["code"].is_string());
}

// Works in two driver runs: the first finds the files that open, the second reads only those. The
// skip and the ASSERT macros return from this function alone, so the tests call it as their last
// statement.
void read_every_corpus_file(const DriverOptions& options) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";

  DriverOptions pipelined = options;
  pipelined.pipeline = true;
  std::vector<DriverJson> probes;
  for (size_t i = 0; i < files.size(); ++i) {
    probes.push_back(request(i, "pdf_open", {{"path", files[i].string()}}));
  }
  const auto probe = run_driver(probes, pipelined);
  ASSERT_EQ(probe.exit_code, 0);
  // Holds indices into files, not paths. If files 0 and 2 open and 1 does not, this is {0, 2}, and
  // k = 1 below means files[2], document 2 and the tag "1".
  std::vector<size_t> openable;
  for (size_t i = 0; i < files.size(); ++i) {
    if (probe.reply(i).contains("ok")) openable.push_back(i);
  }

  // Opened one after another, so document k + 1 is the k-th openable file.
  std::vector<DriverJson> reads;
  const std::vector<std::string> per_document = {"pdf_info", "pdf_outline"};
  const std::vector<std::string> per_page = {"pdf_page_text", "pdf_page_plain_text", "pdf_links"};
  for (size_t k = 0; k < openable.size(); ++k) {
    const int doc = static_cast<int>(k + 1);
    const std::string tag = std::to_string(k);
    reads.push_back(request("open-" + tag, "pdf_open", {{"path", files[openable[k]].string()}}));
    for (const auto& cmd : per_document) reads.push_back(request(cmd + "-" + tag, cmd, {{"doc", doc}}));
    for (const auto& cmd : per_page) {
      reads.push_back(request(cmd + "-" + tag, cmd, {{"doc", doc}, {"page", 0}}));
    }
    // Each search gets its own channel, k, so its events can be told apart afterwards. The wait
    // stands before the close so that the document is not closed under a running search.
    reads.push_back(request("search-" + tag, "pdf_search_start",
                            {{"doc", doc}, {"query", "the"}, {"fromPage", 0}, {"onEvent", {{"__channel", k}}}}));
    reads.push_back({{"cmd", "@wait"}, {"args", {{"channel", k}}}});
    reads.push_back(request("close-" + tag, "pdf_close", {{"doc", doc}}));
  }
  const auto run = run_driver(reads, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive the corpus";

  for (size_t k = 0; k < openable.size(); ++k) {
    const std::string tag = std::to_string(k);
    const auto& file = files[openable[k]];
    // Fatal, because a failed open here would shift the document number of every later file.
    ASSERT_TRUE(run.reply("open-" + tag).contains("ok")) << file;
    for (const auto& cmd : per_document) EXPECT_TRUE(is_answer(run.reply(cmd + "-" + tag))) << cmd << " " << file;
    for (const auto& cmd : per_page) EXPECT_TRUE(is_answer(run.reply(cmd + "-" + tag))) << cmd << " " << file;
    const auto& search = run.reply("search-" + tag);
    // A refused search has no events to look at, so the event checks apply only to one that
    // started.
    EXPECT_TRUE(search.contains("ok") || search["err"].is_object()) << file << ": " << search.dump();
    if (search.contains("ok")) {
      const auto events = run.channel_events(k);
      ASSERT_FALSE(events.empty()) << file;
      // Only the last event decides: whatever the search reported before it, it must have ended as
      // "done" or "failed".
      const std::string last = events.back()["type"];
      EXPECT_TRUE(last == "done" || last == "failed") << file << ": " << events.back().dump();
    }
    EXPECT_EQ(run.reply("close-" + tag)["ok"], true) << file;
  }
}

}  // namespace

TEST(CorpusRead, EveryReadingCommandAnswersOnEveryFile) { read_every_corpus_file({}); }

TEST(CorpusRead, SanitizedDriverReadsEveryFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  read_every_corpus_file(*options);
}
