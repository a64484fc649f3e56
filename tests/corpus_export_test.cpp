// Exports survive every corpus file that opens: each job ends with "done" or
// "failed" and a code, never a crash or a job that does not end. Files take
// turns at the text and the image export (every written file is synced to
// disk, which is what an export of the whole corpus twice would spend its
// time on); every file goes through each layout export (DOCX, Markdown,
// HTML), whose page reading is what damaged files put to the test.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

using ExportKinds = std::vector<std::pair<std::string, DriverJson>>;

// With take_turns, file k is exported to kind k modulo the number of kinds;
// otherwise each file to every kind.
void export_every_corpus_file(const std::string& name, const DriverOptions& options, const ExportKinds& kinds,
                              bool take_turns) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const fs::path out = fresh_test_dir(name);

  DriverOptions pipelined = options;
  pipelined.pipeline = true;
  std::vector<DriverJson> probes;
  for (size_t i = 0; i < files.size(); ++i) probes.push_back(request(i, "pdf_open", {{"path", files[i].string()}}));
  const auto probe = run_driver(probes, pipelined);
  ASSERT_EQ(probe.exit_code, 0);
  std::vector<size_t> openable;
  for (size_t i = 0; i < files.size(); ++i) {
    if (probe.reply(i).contains("ok")) openable.push_back(i);
  }

  // The kinds file k is exported to, each with a channel of its own.
  struct Export {
    size_t file = 0;
    size_t kind = 0;
  };
  std::vector<Export> exports;
  for (size_t k = 0; k < openable.size(); ++k) {
    if (take_turns) {
      exports.push_back({k, k % kinds.size()});
    } else {
      for (size_t j = 0; j < kinds.size(); ++j) exports.push_back({k, j});
    }
  }

  std::vector<DriverJson> requests;
  size_t next = 0;
  for (size_t k = 0; k < openable.size(); ++k) {
    const int doc = static_cast<int>(k + 1);
    requests.push_back(request("open-" + std::to_string(k), "pdf_open", {{"path", files[openable[k]].string()}}));
    for (; next < exports.size() && exports[next].file == k; ++next) {
      const size_t j = exports[next].kind;
      const int channel = static_cast<int>(next);
      const fs::path path = out / (std::to_string(k) + "." + kinds[j].first);
      requests.push_back(request("export-" + std::to_string(channel), "pdf_export_start",
                                 {{"doc", doc}, {"options", kinds[j].second}, {"path", path.string()},
                                  {"onEvent", {{"__channel", channel}}}}));
      requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", channel}}}});
    }
    requests.push_back(request("close-" + std::to_string(k), "pdf_close", {{"doc", doc}}));
  }
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive exporting the corpus";
  for (size_t e = 0; e < exports.size(); ++e) {
    const size_t k = exports[e].file;
    const size_t j = exports[e].kind;
    const auto events = run.channel_events(static_cast<int>(e));
    ASSERT_FALSE(events.empty()) << files[openable[k]] << " " << kinds[j].first;
    const auto& last = events.back();
    EXPECT_TRUE(last["type"] == "done" || (last["type"] == "failed" && last["code"].is_string()))
        << files[openable[k]] << " " << kinds[j].first << ": " << last.dump();
  }
}

}  // namespace

TEST(CorpusExport, EveryExportEndsOnEveryFile) {
  export_every_corpus_file("corpus-export", {},
                           {{"txt", {{"kind", "txt"}}}, {"png", {{"kind", "png"}, {"dpi", 36}, {"pages", {0}}}}},
                           true);
}

TEST(CorpusExport, EveryLayoutExportEndsOnEveryFile) {
  export_every_corpus_file("corpus-layout-export", {},
                           {{"docx", {{"kind", "docx"}}}, {"md", {{"kind", "md"}}}, {"html", {{"kind", "html"}}}},
                           false);
}

// The same under the sanitizer build of the driver: the first page of each
// file, the layout kinds taking turns (the page reading is shared by all
// three).
TEST(CorpusExport, LayoutExportsUnderSanitizers) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  export_every_corpus_file("corpus-layout-export-sanitized", *options,
                           {{"docx", {{"kind", "docx"}, {"pages", {0}}}},
                            {"md", {{"kind", "md"}, {"pages", {0}}}},
                            {"html", {{"kind", "html"}, {"pages", {0}}}}},
                           true);
}
