// A word broken by a hyphen at the end of a line, and control characters in
// page text: what the text layer, the plain text, search and the layout
// exports give for them.

#include <gtest/gtest.h>

#include "lib/unicode_text.h"
#include "pdf/text/text_find.h"
#include "pdf/text/text_segments.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// One character per line position: line L, column C has the box
// (10 C, 20 L, 10, 12); CR and LF have none. '|' is no character: the next
// one starts a new line (as after a line-end hyphen, where PDFium puts no
// line break).
PageText lines_of(std::u32string_view text) {
  PageText page;
  float line = 0, column = 0;
  for (char32_t c : text) {
    if (c == U'|') {
      line += 1, column = 0;
      continue;
    }
    page.chars.push_back(c);
    if (c == U'\r' || c == U'\n') {
      page.boxes.push_back({});
      if (c == U'\n') line += 1, column = 0;
      continue;
    }
    page.boxes.push_back(Rect{10 * column, 20 * line, 10, 12});
    column += 1;
  }
  return page;
}

std::vector<std::string> segment_texts(const PageText& page) {
  std::vector<std::string> texts;
  const Json json = page_segments_json(0, page_text_segments(page));
  for (const auto& segment : json["segments"]) {
    texts.push_back(segment["text"].get<std::string>() + (segment["eol"].get<bool>() ? "|" : ""));
  }
  return texts;
}

}  // namespace

TEST(LineEndHyphen, ShownAsAHyphenAndMatchedAsTheWholeWord) {
  for (const char32_t marker : {char32_t{0x0002}, char32_t{0xFFFE}}) {
    std::u32string text = U"a long se";
    text += marker;
    text += U"|quence ends";
    const PageText page = lines_of(text);

    // The line still ends after the hyphen in copied text.
    EXPECT_EQ(segment_texts(page), (std::vector<std::string>{"a long se-|", "quence ends"}));
    EXPECT_EQ(page_plain_text(page), "a long se-quence ends");

    const auto hits = find_in_page(page, 0, U"SEQUENCE", false, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matched, "se-quence");
    EXPECT_EQ(hits[0].before, "a long ");
    EXPECT_EQ(hits[0].after, " ends");
    ASSERT_EQ(hits[0].rects.size(), 2u);  // one per line
    EXPECT_EQ(hits[0].rects[0].y, 0);
    EXPECT_EQ(hits[0].rects[1].y, 20);
    // The halves still match on their own, as parts of the word.
    EXPECT_EQ(find_in_page(page, 0, U"quence", false, false).size(), 1u);
    EXPECT_TRUE(find_in_page(page, 0, U"quence", false, true).empty());
  }
}

TEST(LineEndHyphen, ControlCharactersNeverReachCopiedOrFoundText) {
  const PageText page = lines_of(U"tab\there\u0001and\u001Fmore\u0085end");
  EXPECT_EQ(segment_texts(page), (std::vector<std::string>{"tab here and more end"}));
  EXPECT_EQ(page_plain_text(page), "tab here and more end");
  const auto hits = find_in_page(page, 0, U"here and", false, false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].matched, "here and");
  EXPECT_EQ(hits[0].after, " more end");
}

// Through PDFium: a line ending in a hyphen followed by the rest of the word.
TEST(LineEndHyphen, EngineTextSearchAndSegments) {
  const fs::path dir = fresh_test_dir("line-end-hyphen");
  FixturePage page;
  page.lines = {"The words of a long se-", "quence run on"};
  const fs::path file = write_fixture(dir / "hyphen.pdf", make_pdf({page}));
  const DriverJson wait = {{"cmd", "@wait"}, {"args", {{"channel", 1}}}};
  const auto run = run_driver(
      {request(1, "pdf_open", {{"path", file.string()}}), request(2, "pdf_page_text", {{"doc", 1}, {"page", 0}}),
       request(3, "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}),
       request(4, "pdf_search_start", {{"doc", 1}, {"query", "sequence"}, {"onEvent", {{"__channel", 1}}}}), wait});

  std::string copied;
  for (const auto& segment : run.reply(2)["ok"]["segments"]) {
    copied += segment["text"].get<std::string>() + (segment["eol"].get<bool>() ? "\n" : "");
  }
  EXPECT_EQ(copied, "The words of a long se-\nquence run on");
  EXPECT_EQ(run.reply(3)["ok"], "The words of a long se-quence run on");

  std::vector<DriverJson> hits;
  for (const auto& event : run.channel_events(1)) {
    if (event["type"] == "hits") hits.insert(hits.end(), event["hits"].begin(), event["hits"].end());
  }
  ASSERT_EQ(hits.size(), 1u) << run.channel_events(1).size();
  EXPECT_EQ(hits[0]["matched"], "se-quence");
  EXPECT_EQ(hits[0]["rects"].size(), 2u);
}

// The layout exports: within a paragraph a word broken at a line end comes
// out whole, and a hyphen of the word itself stays.
TEST(LineEndHyphen, ExportsJoinTheBrokenWords) {
  const fs::path dir = fresh_test_dir("line-end-hyphen-export");
  FixturePage page;
  page.lines = {"The new build will com-", "pile every module with the Just-in-", "Time compiler that was discov-",
                "ered last year"};
  const fs::path file = write_fixture(dir / "hyphen.pdf", make_pdf({page}));
  const auto export_request = [&](const std::string& kind, int channel) {
    return request(kind, "pdf_export_start",
                   {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", (dir / ("out." + kind)).string()},
                    {"onEvent", {{"__channel", channel}}}});
  };
  const auto wait = [](int channel) { return DriverJson{{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; };
  const auto run =
      run_driver({request(1, "pdf_open", {{"path", file.string()}}), export_request("md", 1), wait(1),
                  export_request("html", 2), wait(2), export_request("docx", 3), wait(3), export_request("txt", 4),
                  wait(4)});
  for (int channel = 1; channel <= 4; ++channel) {
    ASSERT_EQ(run.channel_events(channel).back()["type"], "done") << run.channel_events(channel).back().dump();
  }
  const std::string paragraph = "The new build will compile every module with the Just-in-Time compiler that was "
                                "discovered last year";
  EXPECT_EQ(read_file_bytes(dir / "out.md"), paragraph + "\n");
  EXPECT_NE(read_file_bytes(dir / "out.html").find("<p>" + paragraph + "</p>"), std::string::npos);
  const auto document = run_tool("unzip -p " + shell_quote(dir / "out.docx") + " word/document.xml");
  ASSERT_EQ(document.exit_code, 0);
  EXPECT_NE(document.output.find(">" + paragraph + "</w:t>"), std::string::npos) << document.output;

  // The text file keeps the page's lines; PDFium runs a line on after its
  // hyphen mark, which is never written as the control character it is.
  const std::string text = read_file_bytes(dir / "out.txt");
  EXPECT_EQ(text.find('\x02'), std::string::npos) << text;
  EXPECT_NE(text.find("will compile every"), std::string::npos) << text;
  EXPECT_NE(text.find("Just-in-"), std::string::npos) << text;
  EXPECT_NE(text.find("discovered last year"), std::string::npos) << text;
}
