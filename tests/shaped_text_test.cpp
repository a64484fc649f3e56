// Words stay whole through the page text, the DOCX, HTML and Markdown
// exports and the comparison, on text set as word processors set it: an
// embedded font's ligature glyphs, Hebrew and Arabic lines drawn in visual
// order (Arabic in its joined forms), and the same pages turned by /Rotate
// 90, 180 and 270.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/markup_texts.h"
#include "support/shaped_text.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// Each fixture page: the glyphs drawn and the text its lines read as.
struct ShapedSample {
  const char* name;
  ShapedPage page;
  std::vector<std::string> lines;
};

// Ligatures read as their letters, Arabic joined forms as their letters.
const std::map<char32_t, std::u32string> kReads = {
    {U'\uFB00', U"ff"},     {U'\uFB01', U"fi"},     {U'\uFB02', U"fl"},     {U'\uFB03', U"ffi"},
    {U'\uFEE3', U"\u0645"}, {U'\uFEAE', U"\u0631"}, {U'\uFEA3', U"\u062D"}, {U'\uFE92', U"\u0628"},
    {U'\uFE8E', U"\u0627"}, {U'\uFE91', U"\u0628"}, {U'\uFEDC', U"\u0643"}, {U'\uFEE2', U"\u0645"},
};

// The ligature page's first line ends with the glyphs of last_word.
std::vector<ShapedSample> samples(const std::u32string& last_glyphs = U"\uFB02ow", const std::string& last_word = "flow") {
  return {
      {"ligatures",
       {{U"o\uFB03ce \uFB01rst " + last_glyphs, U"e\uFB03cient sta\uFB00 \uFB01eld"}},
       {"office first " + last_word, "efficient staff field"}},
      // Hebrew and Arabic as drawn, left to right: the words of each line
      // in reverse, each word's letters too.
      {"Hebrew",
       {{U"\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9", U"\u05D3\u05D5\u05D0\u05DE \u05D1\u05D5\u05D8 \u05E8\u05E4\u05E1"},
        true},
       {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "\u05E1\u05E4\u05E8 \u05D8\u05D5\u05D1 \u05DE\u05D0\u05D5\u05D3"}},
      {"Arabic", {{U"\uFEE2\uFEDC\uFE91 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"}, true},
       {"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645"}},
  };
}

// The samples, each unturned and then turned by 90, 180 and 270 degrees.
std::vector<ShapedPage> every_turn(const std::vector<ShapedSample>& samples) {
  std::vector<ShapedPage> pages;
  for (int rotate : {0, 90, 180, 270}) {
    for (ShapedSample sample : samples) {
      sample.page.rotate = rotate;
      pages.push_back(sample.page);
    }
  }
  return pages;
}

DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

std::string file_text(const fs::path& path) { return read_file_bytes(path); }

}  // namespace

TEST(ShapedText, PageTextKeepsEachLineWholeWhateverItsDirection) {
  const fs::path dir = fresh_test_dir("shaped-text");
  const std::vector<ShapedSample> kinds = samples();
  // Each page, with the sample it shows and the turn of its segments.
  struct Shown {
    ShapedPage page;
    size_t sample;
    int rotation;
  };
  std::vector<Shown> shown;
  for (int rotate : {0, 90, 180, 270}) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      ShapedPage page = kinds[k].page;
      page.rotate = rotate;
      shown.push_back({page, k, rotate});
    }
  }
  // Landscape pages, turned by /Rotate 90 or 270 with their content turned
  // back, display upright and read as they always did.
  for (int rotate : {90, 270}) {
    ShapedPage landscape = kinds[0].page;
    landscape.rotate = rotate;
    landscape.landscape = true;
    shown.push_back({landscape, 0, 0});
  }
  // A page turned a quarter that draws its text through a form XObject.
  ShapedPage in_form = kinds[0].page;
  in_form.rotate = 90;
  in_form.in_form_xobject = true;
  shown.push_back({in_form, 0, 90});

  std::vector<ShapedPage> pages;
  for (const Shown& s : shown) pages.push_back(s.page);
  const fs::path file = write_fixture(dir / "shaped.pdf", make_shaped_text_pdf(pages, kReads));
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", file.string()}})};
  for (size_t page = 0; page < pages.size(); ++page) {
    requests.push_back(request("text" + std::to_string(page), "pdf_page_text", {{"doc", 1}, {"page", page}}));
    requests.push_back(request("plain" + std::to_string(page), "pdf_page_plain_text", {{"doc", 1}, {"page", page}}));
  }
  const auto run = run_driver(requests);
  for (size_t page = 0; page < pages.size(); ++page) {
    const Shown& s = shown[page];
    SCOPED_TRACE("page " + std::to_string(page) + ": " + kinds[s.sample].name + ", /Rotate " +
                 std::to_string(s.page.rotate));
    const DriverJson& segments = run.reply("text" + std::to_string(page))["ok"]["segments"];
    std::vector<std::string> texts;
    for (const auto& segment : segments) {
      texts.push_back(segment["text"]);
      EXPECT_EQ(segment.contains("rotation"), s.rotation != 0);
      EXPECT_EQ(segment.value("rotation", 0), s.rotation);
    }
    EXPECT_EQ(texts, kinds[s.sample].lines) << segments.dump();
    // A turned page reads exactly as the same page unturned (the first
    // pages).
    EXPECT_EQ(run.reply("plain" + std::to_string(page))["ok"], run.reply("plain" + std::to_string(s.sample))["ok"]);
  }
}

TEST(ShapedText, ExportsHoldOneParagraphOfWholeWordsPerBlock) {
  const fs::path dir = fresh_test_dir("shaped-export");
  const std::vector<ShapedSample> kinds = samples();
  const fs::path file = write_fixture(dir / "shaped.pdf", make_shaped_text_pdf(every_turn(kinds), kReads));
  std::vector<std::string> expected;
  for (int turn = 0; turn < 4; ++turn) {
    for (const ShapedSample& kind : kinds) {
      std::string paragraph;
      for (const std::string& line : kind.lines) paragraph += (paragraph.empty() ? "" : " ") + line;
      expected.push_back(paragraph);
    }
  }
  const auto export_request = [&](const std::string& id, const std::string& kind, int channel) {
    return request(id, "pdf_export_start",
                   {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", (dir / ("out." + kind)).string()},
                    {"onEvent", {{"__channel", channel}}}});
  };
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}), export_request("md", "md", 1),
                               wait_for(1), export_request("html", "html", 2), wait_for(2),
                               export_request("docx", "docx", 3), wait_for(3)});
  for (int channel = 1; channel <= 3; ++channel) {
    ASSERT_EQ(run.channel_events(channel).back()["type"], "done") << run.channel_events(channel).back().dump();
  }

  std::vector<std::string> markdown;
  for (const std::string& block : element_texts(file_text(dir / "out.md") + "\n\n", R"(([^\n]+)\n\n)")) {
    if (block != "---") markdown.push_back(block);
  }
  EXPECT_EQ(markdown, expected);
  EXPECT_EQ(element_texts(file_text(dir / "out.html"), R"(<p>(.*?)</p>)"), expected);
  const auto document = run_tool("unzip -p " + shell_quote(dir / "out.docx") + " word/document.xml");
  ASSERT_EQ(document.exit_code, 0);
  std::vector<std::string> paragraphs;
  for (const std::string& paragraph : element_texts(document.output, R"(<w:p>(.*?)</w:p>)")) {
    if (!paragraph.empty()) paragraphs.push_back(paragraph);
  }
  EXPECT_EQ(paragraphs, expected);
}

TEST(ShapedText, ComparisonSeesTurnedPagesAsTheirWords) {
  const fs::path dir = fresh_test_dir("shaped-compare");
  const std::vector<ShapedSample> upright = samples();
  std::vector<ShapedPage> pages_a, pages_b, pages_c;
  const int turns[] = {90, 180, 270};
  for (size_t i = 0; i < upright.size(); ++i) {
    pages_a.push_back(upright[i].page);
    pages_b.push_back(upright[i].page);
    pages_b.back().rotate = turns[i];
  }
  // c: b with "flow" changed to "slow" on its page turned a quarter.
  pages_c = pages_b;
  pages_c[0].lines[0] = samples(U"slow", "slow")[0].page.lines[0];
  const fs::path a = write_fixture(dir / "a.pdf", make_shaped_text_pdf(pages_a, kReads));
  const fs::path b = write_fixture(dir / "b.pdf", make_shaped_text_pdf(pages_b, kReads));
  const fs::path c = write_fixture(dir / "c.pdf", make_shaped_text_pdf(pages_c, kReads));
  const auto compare = [](const std::string& id, int first, int second, int channel) {
    return request(id, "pdf_compare_start",
                   {{"a", first}, {"b", second}, {"options", {{"visual", false}}}, {"onEvent", {{"__channel", channel}}}});
  };
  const auto run = run_driver({request("a", "pdf_open", {{"path", a.string()}}),
                               request("b", "pdf_open", {{"path", b.string()}}),
                               request("c", "pdf_open", {{"path", c.string()}}), compare("turned", 1, 2, 1), wait_for(1),
                               compare("one word", 1, 3, 2), wait_for(2)});
  const DriverJson turned = run.channel_events(1).back();
  ASSERT_EQ(turned["type"], "done") << turned.dump();
  EXPECT_EQ(turned["result"]["changes"], DriverJson::array()) << turned.dump();

  const DriverJson one_word = run.channel_events(2).back();
  ASSERT_EQ(one_word["type"], "done") << one_word.dump();
  const DriverJson& changes = one_word["result"]["changes"];
  ASSERT_EQ(changes.size(), 1u) << changes.dump();
  EXPECT_EQ(changes[0]["kind"], "changed");
  EXPECT_EQ(changes[0]["textA"], "flow");
  EXPECT_EQ(changes[0]["textB"], "slow");
  // The word's box on the page turned a quarter: a column, taller than wide.
  ASSERT_EQ(changes[0]["rectsB"].size(), 1u);
  EXPECT_GT(changes[0]["rectsB"][0]["h"].get<double>(), changes[0]["rectsB"][0]["w"].get<double>());
}
