// Comparison reports through the driver, read back with poppler and qpdf:
// text, fonts, page images, summary pages, cancellation and refusals.

#include <gtest/gtest.h>

#include <sstream>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The entry has no id, so no reply can be looked up for it. Its place in the list matters: it
// follows the start of the job on the same channel, and a cancel has to stand before it to meet a
// running job.
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The kinds map leaves out "visual" and "pageDeleted", so the first test can see such changes
// printed under their raw kind names. {n} takes the page number counted from one: page index 0
// prints as "Page 1".
DriverJson report_labels() {
  return {{"title", "Comparison report"}, {"original", "Original"}, {"revised", "Revised"},
          {"summary", "Changes found: several"}, {"page", "Page {n}"},
          {"kinds", {{"changed", "Changed"}, {"added", "Added"}}},
          {"nameA", "first.pdf"}, {"nameB", "second.pdf"}};
}

DriverJson report_request(const std::string& id, int a, int b, DriverJson result, const fs::path& path, int channel) {
  return request(id, "pdf_compare_report_start",
                 {{"a", a}, {"b", b}, {"result", std::move(result)}, {"labels", report_labels()},
                  {"path", path.string()}, {"onEvent", {{"__channel", channel}}}});
}

// Pages are indexes from zero, and a null page means the change has no page on that side. Such a
// change forms no pair in the report.
DriverJson change(uint32_t id, const std::string& kind, DriverJson page_a, DriverJson page_b, DriverJson rects_a,
                  DriverJson rects_b, const std::string& text_a, const std::string& text_b) {
  return {{"id", id},           {"kind", kind},       {"pageA", page_a},  {"pageB", page_b},
          {"rectsA", rects_a},  {"rectsB", rects_b},  {"textA", text_a},  {"textB", text_b}};
}

// The counts and pairs stay at three pages whatever the changes name. The summary test relies on
// this: its pageB runs up to 62 and the report still has to be written, so these counts do not
// bound the page indexes.
DriverJson result_of(DriverJson changes) {
  return {{"pagesA", 3}, {"pagesB", 3}, {"pairs", DriverJson::parse("[[0,0],[1,1],[2,2]]")},
          {"changes", std::move(changes)}};
}

// Runs of white space as one blank: the tools space words by position.
std::string collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f';
    // A blank at the start or after another blank is dropped, so "\f Page  1\n" becomes "Page 1 "
    // with one blank left at the end.
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

int page_count(const fs::path& pdf) {
  const ToolOutput info = run_tool("pdfinfo " + shell_quote(pdf));
  const auto at = info.output.find("Pages:");
  // std::stoi skips the padding after the six characters of "Pages:" and stops at the line end.
  // Without that line the result is -1, which matches no expected count, so the test fails on a
  // comparison instead of an exception.
  return at == std::string::npos ? -1 : std::stoi(info.output.substr(at + 6));
}

}  // namespace

TEST(CompareReport, WritesAReportThePopplerToolsRead) {
  const fs::path dir = fresh_test_dir("compare-report");
  const fs::path a = write_fixture(dir / "a.pdf", make_text_pdf({{"First page old"}, {"Second"}, {"Third"}}));
  const fs::path b = write_fixture(dir / "b.pdf", make_text_pdf({{"First page new"}, {"Second"}, {"Third", "More"}}));
  const DriverJson box = DriverJson::parse(R"([{"x":150,"y":60,"w":40,"h":14}])");
  // Changes 1 and 3 both name pages (0, 0) and share one pair page, and change 4 has no page in b.
  // Four changes therefore give two pair pages, which is also the total of the first progress
  // event.
  const DriverJson changes = DriverJson::array(
      {change(1, "changed", 0, 0, box, box, "old", "new"),
       change(2, "added", 2, 2, DriverJson::array(), DriverJson::parse(R"([{"x":72,"y":170,"w":40,"h":14}])"), "",
              "More"),
       change(3, "visual", 0, 0, DriverJson::parse(R"([{"x":300,"y":300,"w":20,"h":20}])"),
              DriverJson::parse(R"([{"x":300,"y":300,"w":20,"h":20}])"), "", ""),
       change(4, "pageDeleted", 1, nullptr, DriverJson::array(), DriverJson::array(), "Gone \u00e9t\u00e9 page", "")});
  const fs::path out = dir / "report.pdf";
  // The report names documents 1 and 2, numbers given in opening order, so both open requests come
  // first and in this order.
  const auto run = run_driver({request("a", "pdf_open", {{"path", a.string()}}),
                               request("b", "pdf_open", {{"path", b.string()}}),
                               report_request("report", 1, 2, result_of(changes), out, 1), wait_for(1)});
  const auto events = run.channel_events(1);
  ASSERT_FALSE(events.empty());
  ASSERT_EQ(events.back()["type"], "done") << events.back().dump();
  EXPECT_EQ(events.back()["result"], out.string());
  // Comparing the dumped text also fixes the order of the keys and rules out extra ones.
  EXPECT_EQ(events.front().dump(), R"({"type":"progress","done":0,"total":2})");

  // One summary page and two pair pages, (0, 0) and (2, 2).
  EXPECT_EQ(page_count(out), 3);
  const ToolOutput check = run_tool("qpdf --check " + shell_quote(out));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  const fs::path renders = dir / "renders";
  fs::create_directories(renders);
  const ToolOutput draw = run_tool("pdftoppm -r 50 -png " + shell_quote(out) + " " + shell_quote(renders / "p"));
  EXPECT_EQ(draw.exit_code, 0) << draw.output;
  EXPECT_EQ(std::distance(fs::directory_iterator(renders), fs::directory_iterator()), 3);
  // The images go to files, so any text here would be a message about the document.
  EXPECT_EQ(draw.output, "");

  // -layout keeps the cells of a summary row on one line, which the searches for kind and pages
  // together need. A missing page prints as "-", as in "pageDeleted Page 2 → -".
  const std::string text = collapsed(run_tool("pdftotext -f 1 -l 1 -layout " + shell_quote(out) + " -").output);
  for (const char* expected : {"Comparison report", "Original first.pdf", "Revised second.pdf",
                               "Changes found: several", "Changed Page 1 \u2192 Page 1", "old \u2192 new",
                               "Added Page 3 \u2192 Page 3", "visual Page 1 \u2192 Page 1",
                               "pageDeleted Page 2 \u2192 -", "Gone \u00e9t\u00e9 page"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  const std::string pair_text = collapsed(run_tool("pdftotext -f 2 -l 2 " + shell_quote(out) + " -").output);
  EXPECT_NE(pair_text.find("Original Page 1"), std::string::npos) << pair_text;

  // Every font embedded as a subset ("emb" and "sub" both "yes").
  const ToolOutput fonts = run_tool("pdffonts " + shell_quote(out));
  ASSERT_EQ(fonts.exit_code, 0);
  int font_rows = 0;
  std::istringstream lines(fonts.output);
  std::string line;
  // The first two lines of pdffonts are the column titles and a rule of dashes, not fonts.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++font_rows;
    EXPECT_NE(line.find("CID TrueType"), std::string::npos) << line;
    // The third "yes" is the "uni" column: the font maps its glyphs to Unicode, without which text
    // extraction could not be relied on.
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
  }
  // Guards the loop above, which would pass without checking anything if no font were listed.
  EXPECT_GE(font_rows, 1);
  // The page images are JPEG streams.
  const ToolOutput images = run_tool("pdfimages -list " + shell_quote(out));
  EXPECT_NE(images.output.find("jpeg"), std::string::npos) << images.output;
}

TEST(CompareReport, SummaryPagesFollowTheNumberOfChanges) {
  // Changes naming one page only form no pair: nothing is rendered and the
  // documents need not be open.
  const fs::path dir = fresh_test_dir("compare-report-summary");
  std::vector<DriverJson> requests;
  // Number of changes and expected pages. No changes still give one page, and 29 are already too
  // many for the first.
  const std::pair<int, int> cases[] = {{0, 1}, {29, 2}, {63, 3}};
  int channel = 1;
  for (const auto& [count, pages] : cases) {
    DriverJson changes = DriverJson::array();
    for (int i = 0; i < count; ++i) {
      changes.push_back(change(i + 1, "pageAdded", nullptr, i, DriverJson::array(), DriverJson::array(), "",
                               "words of page " + std::to_string(i)));
    }
    requests.push_back(report_request("r" + std::to_string(count), 1, 2, result_of(changes),
                                      dir / ("r" + std::to_string(count) + ".pdf"), channel));
    requests.push_back(wait_for(channel++));
  }
  const auto run = run_driver(requests);
  // Channels restart at 1 and follow the same order of cases as the requests, so each case reads
  // the events of its own job.
  channel = 1;
  for (const auto& [count, pages] : cases) {
    const fs::path out = dir / ("r" + std::to_string(count) + ".pdf");
    const auto events = run.channel_events(channel++);
    // With no pairs there is no step to count: the job sends its opening progress event and then
    // "done".
    ASSERT_EQ(events.size(), 2u) << count;
    EXPECT_EQ(events[0].dump(), R"({"type":"progress","done":0,"total":0})");
    EXPECT_EQ(events[1]["type"], "done");
    EXPECT_EQ(page_count(out), pages) << count;
    EXPECT_EQ(run_tool("qpdf --check " + shell_quote(out)).exit_code, 0);
  }
}

TEST(CompareReport, CancelLeavesNoFileAndRefusalsAreCodes) {
  const fs::path dir = fresh_test_dir("compare-report-cancel");
  const fs::path pdf = write_fixture(dir / "long.pdf", make_lettered_pdf(40));
  // Forty pairs to draw give the job enough work to be still running when the cancel request
  // arrives.
  DriverJson changes = DriverJson::array();
  for (int i = 0; i < 40; ++i) {
    changes.push_back(change(i + 1, "visual", i, i, DriverJson::parse(R"([{"x":1,"y":1,"w":9,"h":9}])"),
                             DriverJson::parse(R"([{"x":1,"y":1,"w":9,"h":9}])"), "", ""));
  }
  // The document has 40 pages, so the last valid index is 39 and 45 lies beyond it.
  const DriverJson beyond = DriverJson::array(
      {change(1, "changed", 0, 45, DriverJson::array(), DriverJson::array(), "a", "b")});
  const fs::path kept = write_fixture(dir / "kept.pdf", "existing");
  // The first start becomes job 1, which the cancel names. Each later job is waited for before the
  // next begins. Document 9 was never opened, and the "bad" request carries a pair of three
  // numbers.
  const auto run = run_driver({
      request("a", "pdf_open", {{"path", pdf.string()}}),
      request("b", "pdf_open", {{"path", pdf.string()}}),
      report_request("cancelled", 1, 2, result_of(changes), dir / "cancelled.pdf", 1),
      request("cancel", "pdf_job_cancel", {{"job", 1}}),
      wait_for(1),
      report_request("kept", 1, 2, result_of(beyond), kept, 2),
      wait_for(2),
      report_request("closed", 1, 9, result_of(changes), dir / "closed.pdf", 3),
      wait_for(3),
      request("bad", "pdf_compare_report_start",
              {{"a", 1}, {"b", 2}, {"result", {{"pagesA", 1}, {"pagesB", 1}, {"pairs", {{0, 0, 0}}}, {"changes", {}}}},
               {"labels", report_labels()}, {"path", (dir / "bad.pdf").string()}, {"onEvent", {{"__channel", 4}}}}),
  });
  EXPECT_EQ(run.reply("cancel")["ok"], true);
  EXPECT_EQ(run.channel_events(1).back().dump(), R"({"type":"cancelled"})");
  EXPECT_FALSE(fs::exists(dir / "cancelled.pdf"));
  // A page index beyond the document, sent by the interface, is refused
  // before anything is drawn; the file at the path stays as it was.
  EXPECT_EQ(run.channel_events(2).back().dump(), R"({"type":"failed","code":"PAGE_OUT_OF_RANGE"})");
  EXPECT_EQ(read_file_bytes(kept), "existing");
  EXPECT_EQ(run.channel_events(3).back().dump(), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
  EXPECT_FALSE(fs::exists(dir / "closed.pdf"));
  // The arguments are refused before a job exists, so the error is a plain string in the reply and
  // channel 4 stays silent.
  EXPECT_TRUE(run.reply("bad")["err"].is_string()) << run.reply("bad").dump();
  EXPECT_TRUE(run.channel_events(4).empty());
  // A name that begins with a dot would be a leftover of an unfinished write, which neither
  // cancelling nor failing may leave behind.
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left: " << entry.path();
  }
}
