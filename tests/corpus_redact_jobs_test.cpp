// Every corpus file that opens can be searched, analysed and redacted, or
// the command answers a CommandError or a failed event; the driver never
// goes down (also with the sanitizer build). The words that lay under the
// mark, and nowhere else in the file's text, are gone from the saved file:
// from its text and from its inflated streams.

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/tools.h"

namespace {

// The mark of every file: x 0..400, y 100..300 of the first page.
const DriverJson kMarkArea = {{"x", 0}, {"y", 100}, {"w", 400}, {"h", 200}};

// Occurrences of the word not inside a longer run of letters (so "Check"
// is not found in "/DocChecksum").
size_t occurrences(const std::string& text, const std::string& word) {
  const auto letter = [&](size_t i) { return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); };
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
    if (!(at > 0 && letter(at - 1)) && !letter(at + word.size())) ++count;
  }
  return count;
}

// The words (runs of five or more ASCII letters) of the text segments that
// lie wholly under the mark, with how often each occurs there.
std::map<std::string, size_t> words_under_mark(const DriverJson& page_text) {
  std::map<std::string, size_t> words;
  if (!page_text.contains("ok") || !page_text["ok"].contains("segments")) return words;
  for (const DriverJson& segment : page_text["ok"]["segments"]) {
    const double x = segment.value("x", -1.0), y = segment.value("y", -1.0);
    const double w = segment.value("w", 0.0), h = segment.value("h", 0.0);
    if (!(x >= 0 && y >= 100 && x + w <= 400 && y + h <= 300)) continue;
    const std::string text = segment.value("text", std::string());
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        word += text[i];
        continue;
      }
      if (word.size() >= 5) ++words[word];
      word.clear();
    }
  }
  return words;
}

// The marked words found nowhere else in the original's text: those a
// redaction must leave nowhere in the saved file.
std::vector<std::string> words_only_under_mark(const std::filesystem::path& original, const DriverJson& page_text) {
  const std::map<std::string, size_t> words = words_under_mark(page_text);
  if (words.empty()) return {};
  const ToolOutput text = run_tool("pdftotext " + shell_quote(original) + " - 2>/dev/null");
  std::vector<std::string> only;
  for (const auto& [word, count] : words) {
    if (occurrences(text.output, word) == count) only.push_back(word);
  }
  return only;
}

// The saved file's text and its streams, inflated by qpdf, hold none of
// the words.
void expect_words_gone(const std::filesystem::path& saved, const std::vector<std::string>& words) {
  const std::filesystem::path inflated = saved.string() + ".qdf";
  const ToolOutput qdf = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(saved) + " " + shell_quote(inflated));
  ASSERT_TRUE(qdf.exit_code == 0 || qdf.exit_code == 3) << qdf.output;
  const std::string objects = read_file_bytes(inflated);
  const ToolOutput text = run_tool("pdftotext " + shell_quote(saved) + " - 2>/dev/null");
  for (const std::string& word : words) {
    EXPECT_EQ(occurrences(text.output, word), 0u) << word << " still in the text";
    EXPECT_EQ(occurrences(objects, word), 0u) << word << " still in the streams";
  }
}

// every: take every n-th file (the sanitizer build is several times slower).
void redact_corpus_files(const DriverOptions& options, size_t every) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  std::vector<std::filesystem::path> files;
  const auto opening = corpus_pdfs_that_open(options);
  for (size_t k = 0; k < opening.size(); k += every) files.push_back(opening[k]);
  const DriverJson marks = {{{"page", 0}, {"rects", {kMarkArea}}}};
  const std::filesystem::path saved_dir = fresh_test_dir(options.driver.empty() ? "corpus_redact" : "corpus_redact_asan");
  std::vector<DriverJson> requests;
  for (size_t k = 0; k < files.size(); ++k) {
    const int doc = static_cast<int>(k) + 1;
    const int find = doc * 2, apply = doc * 2 + 1;
    const std::string key = std::to_string(k);
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("find-" + key, "pdf_redact_find_start",
                               {{"doc", doc},
                                {"query", {{"presets", {"email", "phone", "card", "url"}}, {"pattern", "[0-9]+"}, {"pages", {0}}}},
                                {"onEvent", {{"__channel", find}}}}));
    requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", find}}}});
    requests.push_back(request("analyze-" + key, "pdf_redact_analyze", {{"doc", doc}, {"marks", marks}}));
    requests.push_back(request("text-" + key, "pdf_page_text", {{"doc", doc}, {"page", 0}}));
    requests.push_back(request("apply-" + key, "pdf_redact_apply_start",
                               {{"doc", doc}, {"marks", marks}, {"options", {{"overlayText", "X"}, {"rasterDpi", 72}}},
                                {"onEvent", {{"__channel", apply}}}}));
    requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", apply}}}});
    requests.push_back(request("save-" + key, "pdf_save_as", {{"doc", doc}, {"path", (saved_dir / (key + ".pdf")).string()}}));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  ASSERT_GT(files.size(), 50u / every);
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down redacting the corpus";
  size_t applied = 0;
  size_t checked = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].string());
    const int doc = static_cast<int>(k) + 1;
    const auto& analysis = run.reply("analyze-" + std::to_string(k));
    EXPECT_TRUE(analysis.contains("ok") || is_command_error(analysis)) << analysis.dump();
    for (int channel : {doc * 2, doc * 2 + 1}) {
      const auto events = run.channel_events(channel);
      ASSERT_FALSE(events.empty());
      const std::string type = events.back()["type"];
      EXPECT_TRUE(type == "done" || type == "failed") << events.back().dump();
      if (channel == doc * 2 + 1 && type == "done") ++applied;
    }
    const std::string key = std::to_string(k);
    if (run.channel_events(doc * 2 + 1).back()["type"] != "done" || !run.reply("save-" + key).contains("ok")) continue;
    const std::vector<std::string> words = words_only_under_mark(files[k], run.reply("text-" + key));
    if (!words.empty()) {
      expect_words_gone(saved_dir / (key + ".pdf"), words);
      ++checked;
    }
  }
  EXPECT_GT(applied, files.size() / 2);
  EXPECT_GT(checked, 0u) << "no file had words under the mark to look for";
}

}  // namespace

TEST(Corpus, EveryFileThatOpensCanBeRedacted) { redact_corpus_files({}, 1); }

TEST(Corpus, SanitizedDriverRedactsEverySecondFileWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  redact_corpus_files(*options, 2);
}
