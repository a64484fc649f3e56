// Characters beyond U+FFFF (a mathematical italic letter, an emoji, a CJK
// extension B ideograph), which PDFium gives as two UTF-16 code units: each
// is one character with one box in the page text, search, redaction's find,
// the exports, the comparison and an object's text.

#include <gtest/gtest.h>

#include "pdf/text/text_page_chars.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/markup_texts.h"
#include "support/shaped_text.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// Glyphs of the embedded font that read as characters beyond U+FFFF: rho as
// the mathematical italic p (U+1D45D), sigma as the italic q (U+1D45E), Zhe
// as the extension B ideograph U+20B9F. The emoji U+1F600 is a glyph of the
// font itself.
const std::map<char32_t, std::u32string> kReads = {
    {U'\u03C1', U"\U0001D45D"}, {U'\u03C3', U"\U0001D45E"}, {U'\u0416', U"\U00020B9F"}};

// Takes lines in the font's own letters. The page shows them through kReads, so the Zhe here reads
// as the ideograph, while the emoji stays itself.
ShapedPage page_with(std::u32string first_line) {
  return ShapedPage{.lines = {std::move(first_line), U"smile \U0001F600 now", U"name \u0416 here"}};
}

// What the page reads as when its first line holds the rho. With a sigma the first entry does not
// apply.
const std::vector<std::string> kLines = {"Let \U0001D45D be a prime", "smile \U0001F600 now", "name \U00020B9F here"};

// A command to the driver itself. It follows the request that reports on the channel, so that its
// events are in before the script goes on.
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The events keep the order in which they arrived.
std::vector<DriverJson> events_of(const DriverRun& run, int channel, const std::string& type) {
  std::vector<DriverJson> found;
  for (const DriverJson& event : run.channel_events(channel)) {
    if (event["type"] == type) found.push_back(event);
  }
  return found;
}

// Hits may come spread over several events, so their lists are joined into one.
std::vector<DriverJson> search_hits(const DriverRun& run, int channel) {
  std::vector<DriverJson> hits;
  for (const DriverJson& event : events_of(run, channel, "hits")) {
    hits.insert(hits.end(), event["hits"].begin(), event["hits"].end());
  }
  return hits;
}

}  // namespace

TEST(SupplementaryCharacters, CodeUnitsPairIntoOneCharacter) {
  // next is empty when the text ends after the first unit. units tells the reader how far to
  // advance, 2 only when both units were used.
  struct Case {
    const char* name;
    unsigned int first;
    std::optional<unsigned int> next;
    char32_t ch;
    int units;
  };
  // A pair is 0x10000 plus ten bits from each half: D835 DC5D gives 0x10000 + 0xD400 + 0x5D =
  // 0x1D45D. Anything unpaired becomes U+FFFD and uses one unit, so an "x" after a lone high
  // surrogate is still read as a character of its own.
  const Case cases[] = {
      {"a surrogate pair", 0xD835, 0xDC5D, U'\U0001D45D', 2},
      {"the highest pair", 0xDBFF, 0xDFFF, U'\U0010FFFF', 2},
      {"a character of the first plane", U'p', U'q', U'p', 1},
      {"a high surrogate at the end", 0xD835, std::nullopt, 0xFFFD, 1},
      {"a high surrogate before another character", 0xD835, U'x', 0xFFFD, 1},
      {"two high surrogates", 0xD835, 0xD835, 0xFFFD, 1},
      {"a low surrogate alone", 0xDC5D, U'x', 0xFFFD, 1},
      {"a value beyond U+10FFFF", 0x110000, std::nullopt, 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPageChar read = char_from_units(c.first, c.next);
    EXPECT_EQ(read.ch, c.ch);
    EXPECT_EQ(read.units, c.units);
  }
}

TEST(SupplementaryCharacters, PageTextSearchAndRedactionFindReadOneCharacter) {
  const fs::path dir = fresh_test_dir("supplementary-text");
  const fs::path file =
      write_fixture(dir / "wide.pdf", make_shaped_text_pdf({page_with(U"Let \u03C1 be a prime")}, kReads));
  // Each search reports on its own channel, which keeps the hits of the three queries apart.
  const auto search = [](const std::string& id, const std::string& query, bool whole_word, int channel) {
    return request(id, "pdf_search_start",
                   {{"doc", 1}, {"query", query}, {"options", {{"wholeWord", whole_word}}},
                    {"onEvent", {{"__channel", channel}}}});
  };
  const auto find = [](const std::string& id, const std::string& text, int channel) {
    return request(id, "pdf_redact_find_start",
                   {{"doc", 1}, {"query", {{"text", text}, {"wholeWord", true}}}, {"onEvent", {{"__channel", channel}}}});
  };
  // The document is opened first and so has the number 1 used by all later requests. In the last
  // one the ranges exclude their end: 4 to 5 is the italic letter alone, 6 to 8 is "be".
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("segments", "pdf_page_text", {{"doc", 1}, {"page", 0}}),
                               request("plain", "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}),
                               search("p", "\U0001D45D be", false, 1), wait_for(1),
                               search("emoji", "\U0001F600", false, 2), wait_for(2),
                               search("ideograph", "\U00020B9F", true, 3), wait_for(3),
                               find("find p", "\U0001D45D", 4), wait_for(4),
                               find("find ideograph", "\U00020B9F", 5), wait_for(5),
                               // The characters of "𝑝" and of "be" by index.
                               request("ranges", "pdf_redact_rects", {{"doc", 1}, {"page", 0}, {"ranges", {{4, 5}, {6, 8}}}})});

  const DriverJson& segments = run.reply("segments")["ok"]["segments"];
  ASSERT_EQ(segments.size(), 3u) << segments.dump();
  // One index per character: "Let 𝑝 be a prime" and "smile 😀 now" are
  // 16 and 11 characters, each line ends in CR and LF.
  const size_t starts[] = {0, 18, 31};
  // The starts follow as 0, 16 + 2 = 18 and 18 + 11 + 2 = 31. Counting UTF-16 units would give 19
  // and 33 instead, and every index after the first wide character would be off.
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i]["text"], kLines[i]);
    EXPECT_EQ(segments[i]["start"], starts[i]);
  }
  // The plain text parts its lines with a single LF, although the indices above count CR and LF.
  EXPECT_EQ(run.reply("plain")["ok"], kLines[0] + "\n" + kLines[1] + "\n" + kLines[2]);

  const std::vector<DriverJson> p_hits = search_hits(run, 1);
  ASSERT_EQ(p_hits.size(), 1u);
  EXPECT_EQ(p_hits[0]["matched"], "\U0001D45D be");
  // The context must end right before the letter, without half of a pair in it.
  EXPECT_EQ(p_hits[0]["before"], "Let ");
  ASSERT_EQ(p_hits[0]["rects"].size(), 1u);
  const std::vector<DriverJson> emoji_hits = search_hits(run, 2);
  ASSERT_EQ(emoji_hits.size(), 1u);
  EXPECT_EQ(emoji_hits[0]["matched"], "\U0001F600");
  // Only the beginning is compared, as the context may run on into the next line.
  EXPECT_TRUE(emoji_hits[0]["after"].get<std::string>().starts_with(" now")) << emoji_hits[0].dump();
  // This search asks for whole words: the ideograph between two spaces has to count as a word.
  ASSERT_EQ(search_hits(run, 3).size(), 1u);

  // The character's one box, as wide as its glyph (0.64 em of DejaVu Sans's
  // rho at 14 pt); the hit over it and "be" spans from its left to their
  // right.
  const DriverJson ranges = run.reply("ranges")["ok"];
  ASSERT_EQ(ranges.size(), 2u) << ranges.dump();
  const DriverJson p_box = ranges[0];
  const DriverJson be_box = ranges[1];
  // The expected width is 0.64 * 14 = 8.96 points; half a point of tolerance allows for the
  // difference between box and glyph.
  EXPECT_NEAR(p_box["w"].get<double>(), 0.64 * 14, 0.5) << p_box.dump();
  const DriverJson& hit = p_hits[0]["rects"][0];
  EXPECT_NEAR(hit["x"].get<double>(), p_box["x"].get<double>(), 0.01);
  // The right edges are compared as x + w, so the hit must be one rectangle that covers the
  // letter, the space and "be".
  EXPECT_NEAR(hit["x"].get<double>() + hit["w"].get<double>(), be_box["x"].get<double>() + be_box["w"].get<double>(),
              0.01);

  for (const auto& [channel, text] : {std::pair{4, "\U0001D45D"}, std::pair{5, "\U00020B9F"}}) {
    SCOPED_TRACE(text);
    // The finds deliver their result with the closing event, so the last one on the channel is
    // read.
    const DriverJson done = run.channel_events(channel).back();
    ASSERT_EQ(done["type"], "done") << done.dump();
    ASSERT_EQ(done["result"].size(), 1u) << done.dump();
    EXPECT_EQ(done["result"][0]["text"], text);
    ASSERT_EQ(done["result"][0]["rects"].size(), 1u);
  }
  // Finding the letter and asking for it by index must agree exactly, or a redaction would cover
  // another area than the one shown.
  EXPECT_EQ(run.channel_events(4).back()["result"][0]["rects"][0], p_box);
}

TEST(SupplementaryCharacters, ExportsAndComparisonKeepTheCharacterWhole) {
  const fs::path dir = fresh_test_dir("supplementary-export");
  const fs::path a = write_fixture(dir / "a.pdf", make_shaped_text_pdf({page_with(U"Let \u03C1 be a prime")}, kReads));
  // The two files differ in one letter. Its two readings, U+1D45D and U+1D45E, share the high
  // surrogate D835 and differ only in the low one, so a comparison by units would report half a
  // character.
  const fs::path b = write_fixture(dir / "b.pdf", make_shaped_text_pdf({page_with(U"Let \u03C3 be a prime")}, kReads));
  // The kind also serves as the request's id and as the file's extension, so the four exports
  // write to separate files.
  const auto export_request = [&](const std::string& kind, int channel) {
    return request(kind, "pdf_export_start",
                   {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", (dir / ("out." + kind)).string()},
                    {"onEvent", {{"__channel", channel}}}});
  };
  // Documents are numbered in the order they are opened, so a.pdf is 1 and b.pdf is 2. The exports
  // all read the first.
  const auto run = run_driver(
      {request("a", "pdf_open", {{"path", a.string()}}), request("b", "pdf_open", {{"path", b.string()}}),
       export_request("txt", 1), wait_for(1), export_request("md", 2), wait_for(2), export_request("html", 3),
       wait_for(3), export_request("docx", 4), wait_for(4),
       request("compare", "pdf_compare_start",
               {{"a", 1}, {"b", 2}, {"options", {{"visual", false}}}, {"onEvent", {{"__channel", 5}}}}),
       wait_for(5)});
  // Every job has to be done before its file or result is read below; a failed one shows its last
  // event here.
  for (int channel = 1; channel <= 5; ++channel) {
    ASSERT_EQ(run.channel_events(channel).back()["type"], "done") << run.channel_events(channel).back().dump();
  }
  // Markdown, HTML and DOCX join the three lines into one paragraph with spaces, while the text
  // export keeps the line breaks.
  const std::string paragraph = kLines[0] + " " + kLines[1] + " " + kLines[2];

  EXPECT_EQ(read_file_bytes(dir / "out.txt"), kLines[0] + "\n" + kLines[1] + "\n" + kLines[2] + "\n");
  EXPECT_EQ(read_file_bytes(dir / "out.md"), paragraph + "\n");
  EXPECT_EQ(element_texts(read_file_bytes(dir / "out.html"), R"(<p>(.*?)</p>)"), std::vector<std::string>{paragraph});
  // A DOCX file is a zip archive, and its text is in this member, which unzip -p writes to the
  // standard output.
  const auto document = run_tool("unzip -p " + shell_quote(dir / "out.docx") + " word/document.xml");
  ASSERT_EQ(document.exit_code, 0);
  EXPECT_EQ(element_texts(document.output, R"(<w:p>(.*?)</w:p>)"), std::vector<std::string>{paragraph});

  const DriverJson changes = run.channel_events(5).back()["result"]["changes"];
  // Exactly one change with the whole letter on either side: neither a lone surrogate nor a
  // neighbouring word may be drawn in.
  ASSERT_EQ(changes.size(), 1u) << changes.dump();
  EXPECT_EQ(changes[0]["kind"], "changed");
  EXPECT_EQ(changes[0]["textA"], "\U0001D45D");
  EXPECT_EQ(changes[0]["textB"], "\U0001D45E");
  ASSERT_EQ(changes[0]["rectsA"].size(), 1u);
}

// Editing a text object reads the texts the page shows in its font to learn
// which code draws which character: the pair is learned as one character,
// so the edit stays in the object's own font.
TEST(SupplementaryCharacters, AnEditedObjectKeepsItsOwnFont) {
  const fs::path dir = fresh_test_dir("supplementary-edit");
  const fs::path file =
      write_fixture(dir / "wide.pdf", make_shaped_text_pdf({page_with(U"Let \u03C1 be a prime")}, kReads));
  // The new text ends in an emoji that the edited line did not have. The second line shows it in
  // the same font, so its code can be learned from there.
  const std::string edited = "Let \U0001D45D be a \U0001F600";
  // Index 0 is the object of the first line. The objects are read before and after the edit in one
  // run, so both answers concern the same open document.
  const auto run =
      run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                  request("before", "pdf_content_objects", {{"doc", 1}, {"page", 0}}),
                  request("edit", "pdf_content_edit_text", {{"doc", 1}, {"page", 0}, {"index", 0}, {"change", {{"text", edited}}}}),
                  request("after", "pdf_content_objects", {{"doc", 1}, {"page", 0}}),
                  request("plain", "pdf_page_plain_text", {{"doc", 1}, {"page", 0}})});
  const DriverJson& before = run.reply("before")["ok"];
  // Each line of the page is one text object, in the order of kLines.
  ASSERT_EQ(before.size(), 3u) << before.dump();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]["text"], kLines[i]);

  ASSERT_TRUE(run.reply("edit").contains("ok")) << run.reply("edit").dump();
  const DriverJson& after = run.reply("after")["ok"];
  ASSERT_EQ(after.size(), 3u) << after.dump();
  EXPECT_EQ(after[0]["text"], edited);
  // An unchanged name shows that no other font was brought in for the wide characters.
  EXPECT_EQ(after[0]["fontName"], before[0]["fontName"]);
  // The page text confirms that the new codes read back correctly and that the other two lines
  // were left as they were.
  EXPECT_EQ(run.reply("plain")["ok"], edited + "\n" + kLines[1] + "\n" + kLines[2]);
}
