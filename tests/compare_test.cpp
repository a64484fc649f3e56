// Comparison of two open documents through the driver: the job's result and
// events, the overlay image, refusals, cancellation and memory on dense
// pages.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// A discarded value stands for "no options key at all", since null and an empty object are
// themselves inputs under test. It must not reach the arguments, because a discarded value has no
// valid JSON form.
DriverJson compare_request(const std::string& id, int a, int b, DriverJson options, int channel) {
  DriverJson args = {{"a", a}, {"b", b}, {"onEvent", {{"__channel", channel}}}};
  if (!options.is_discarded()) args["options"] = std::move(options);
  return request(id, "pdf_compare_start", std::move(args));
}

// Documents are numbered from 1 in the order of these requests, and the tests pass those numbers
// on as a and b. Moving an open request changes which file a number means.
DriverJson open_request(const std::string& id, const fs::path& path) {
  return request(id, "pdf_open", {{"path", path.string()}});
}

// Helvetica 12 at 72 points from the left, the baseline view_y points below
// the top of a Letter page.
std::string text_at(float view_y, const std::string& text) {
  // PDF measures y upward from the bottom edge, so a view_y of 72 becomes 720. std::to_string
  // writes plain decimals such as "720.000000", never an exponent, which PDF numbers do not allow.
  // BT resets the text position, so each line is placed on its own and the order of calls does not
  // matter.
  return "BT /F1 12 Tf 72 " + std::to_string(792 - view_y) + " Td (" + pdf_string_body(text) + ") Tj ET\n";
}

const std::string kMoved = "Moved short paragraph here";
// These lines keep their positions in both documents. They are the common text that the short
// paragraph moves across, from above them to below.
const std::string kLong[] = {"Long paragraph line one with many words inside",
                             "Long paragraph line two with more words inside",
                             "Long paragraph line three ends the text"};

FixturePage page_of(const std::string& content) {
  FixturePage page;
  page.extra_content = content;
  return page;
}

// a: the short paragraph, "The quick brown fox", the long paragraph; a
// second page. b: "fox" is "cat", the short paragraph moved below the long
// one, a new page in the middle, a filled rectangle away from the text on
// the last page.
std::pair<std::string, std::string> fixture_pair() {
  // Both documents end with this text, so the last pages pair up despite the inserted page, and
  // the rectangle remains their one difference.
  const std::string second = text_at(100, "Second page text stays the same") + text_at(120, "Nothing else changes here");
  std::string long_text;
  for (int i = 0; i < 3; ++i) long_text += text_at(150 + 20.0f * i, kLong[i]);
  const std::string a = make_pdf({page_of(text_at(72, kMoved) + text_at(110, "The quick brown fox") + long_text),
                                  page_of(second)});
  // The long paragraph keeps its baselines at 150, 170 and 190, and the short one goes from 72 to
  // 230. The rectangle is drawn far below the text, so it cannot be taken for part of a word
  // change.
  const std::string b = make_pdf({page_of(text_at(110, "The quick brown cat") + long_text + text_at(230, kMoved)),
                                  page_of(text_at(100, "Completely new inserted page") + text_at(120, "With fresh words")),
                                  page_of(second + "0.2 0.4 0.8 rg 300 100 120 80 re f\n")});
  return {a, b};
}

std::vector<std::string> kinds_of(const DriverJson& changes) {
  std::vector<std::string> kinds;
  for (const auto& change : changes) kinds.push_back(change["kind"]);
  return kinds;
}

}  // namespace

// The moved paragraph has no kind of its own: it is expected as a "deleted" change at its old
// place and an "added" one at its new place.
TEST(CompareJob, FixturePairListsEachChangeInOrder) {
  const fs::path dir = fresh_test_dir("compare-fixture");
  const auto [a, b] = fixture_pair();
  const fs::path path_a = write_fixture(dir / "a.pdf", a);
  const fs::path path_b = write_fixture(dir / "b.pdf", b);
  // Both jobs run on the same open documents, one after the other, so the second also shows that a
  // comparison leaves them usable.
  const auto run = run_driver({open_request("a", path_a), open_request("b", path_b),
                               compare_request("visual", 1, 2, DriverJson::value_t::discarded, 1), wait_for(1),
                               compare_request("text", 1, 2, {{"visual", false}}, 2), wait_for(2)});
  const auto events = run.channel_events(1);
  ASSERT_FALSE(events.empty());
  // Progress: 2 + 3 pages read, then the two pairs holding both pages.
  EXPECT_EQ(events.front().dump(), R"({"type":"progress","done":0,"total":7})");
  // The last event is the result, so the one before it must show every step counted.
  EXPECT_EQ(events[events.size() - 2].dump(), R"({"type":"progress","done":7,"total":7})");
  const DriverJson& done = events.back();
  ASSERT_EQ(done["type"], "done") << done.dump();
  const DriverJson& result = done["result"];
  EXPECT_EQ(result["pagesA"], 2);
  EXPECT_EQ(result["pagesB"], 3);
  // A null on the left marks page 1 of b as having no counterpart. Page 1 of a then pairs with
  // page 2 of b.
  EXPECT_EQ(result["pairs"].dump(), "[[0,0],[null,1],[1,2]]");
  const DriverJson& changes = result["changes"];
  // The list follows the pages and, within a page, the words. The visual change comes last because
  // it lies on the last pair. This is an ASSERT since the lines below index five entries.
  ASSERT_EQ(kinds_of(changes), (std::vector<std::string>{"deleted", "changed", "added", "pageAdded", "visual"}))
      << changes.dump();

  const DriverJson& moved_out = changes[0];
  EXPECT_EQ(moved_out["textA"], kMoved);
  EXPECT_EQ(moved_out["rectsA"].size(), 1u);
  EXPECT_EQ(moved_out["rectsB"].size(), 0u);
  const DriverJson& word = changes[1];
  EXPECT_EQ(word["textA"], "fox");
  EXPECT_EQ(word["textB"], "cat");
  EXPECT_EQ(word["pageA"], 0);
  EXPECT_EQ(word["pageB"], 0);
  ASSERT_EQ(word["rectsA"].size(), 1u);
  ASSERT_EQ(word["rectsB"].size(), 1u);
  // Rectangles measure y down from the top to the upper edge of the word, about 9 points above the
  // baseline of 110. The tolerance of 4 leaves room for how the font's height is measured.
  EXPECT_NEAR(word["rectsB"][0]["y"].get<double>(), 110 - 9, 4);  // the word's line
  EXPECT_EQ(changes[2]["textB"], kMoved);
  EXPECT_NEAR(changes[2]["rectsB"][0]["y"].get<double>(), 230 - 9, 4);
  const DriverJson& page = changes[3];
  EXPECT_EQ(page["pageA"], 0);  // anchored on the pair before it
  EXPECT_EQ(page["pageB"], 1);
  EXPECT_EQ(page["textB"], "Completely new inserted page With fresh words");
  const DriverJson& visual = changes[4];
  EXPECT_EQ(visual["pageA"], 1);
  EXPECT_EQ(visual["pageB"], 2);
  ASSERT_EQ(visual["rectsA"].size(), 1u);
  // A visual change is one region seen on both pages, so both sides carry the same rectangle.
  EXPECT_EQ(visual["rectsA"], visual["rectsB"]);
  // The rectangle spans x 300..420 and, from the top, y 612..692.
  const auto& region = visual["rectsA"][0];
  // The region is found in rendered pages and may reach past the drawing. Each edge may be off by
  // 8 points, so width and height, which depend on two edges, are allowed 16.
  EXPECT_NEAR(region["x"].get<double>(), 300, 8);
  EXPECT_NEAR(region["y"].get<double>(), 612, 8);
  EXPECT_NEAR(region["w"].get<double>(), 120, 16);
  EXPECT_NEAR(region["h"].get<double>(), 80, 16);
  std::vector<uint32_t> ids;
  for (const auto& change : changes) ids.push_back(change["id"]);
  // Ids need not follow the order of the list, so they are sorted first. The check is that five
  // changes use 1 to 5 without a gap or a repeat.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));

  // Without the visual step: the same text changes in pair and word order.
  const auto text_events = run.channel_events(2);
  EXPECT_EQ(text_events.front().dump(), R"({"type":"progress","done":0,"total":5})");
  const DriverJson& text_only = text_events.back()["result"]["changes"];
  EXPECT_EQ(kinds_of(text_only), (std::vector<std::string>{"deleted", "changed", "added", "pageAdded"}));
  // The text changes keep the ids they have in a run with the visual step.
  EXPECT_EQ(text_only[1]["id"], 2);
}

TEST(CompareJob, IdenticalDocumentsHaveNoChanges) {
  const fs::path dir = fresh_test_dir("compare-identical");
  // The empty third page matters: a page without words has to find its partner and must not be
  // reported as added or deleted.
  const std::string pdf = make_text_pdf({{"One line", "Two line"}, {"Page two"}, {}, {"Last page words"}});
  const fs::path a = write_fixture(dir / "a.pdf", pdf);
  const fs::path b = write_fixture(dir / "b.pdf", pdf);
  // Null options and an empty object have to behave like the default, visual step included, which
  // the four pair events confirm.
  const auto run = run_driver({open_request("a", a), open_request("b", b),
                               compare_request("null", 1, 2, nullptr, 1), wait_for(1),
                               compare_request("empty", 1, 2, DriverJson::object(), 2), wait_for(2)});
  for (int channel : {1, 2}) {
    const auto events = run.channel_events(channel);
    ASSERT_EQ(events.size(), 14u);  // 0, 4 + 4 pages, 4 pairs, done
    EXPECT_EQ(events.back().dump(),
              R"({"type":"done","result":{"pagesA":4,"pagesB":4,"pairs":[[0,0],[1,1],[2,2],[3,3]],"changes":[]}})");
  }
}

TEST(CompareJob, RefusalsMissingDocumentsAndCancel) {
  const fs::path dir = fresh_test_dir("compare-refusals");
  // Thirty pages leave the comparison enough work to be still running when the cancel request
  // comes in.
  const fs::path a = write_fixture(dir / "a.pdf", make_lettered_pdf(30));
  // The same file is opened twice and gives documents 1 and 2, which may be compared. The refusal
  // concerns one document number used for both sides. A refused start takes no job number, so
  // "missing" becomes job 1 and "cancelled" job 2, the number used by both cancel requests.
  const auto run = run_driver({open_request("a", a), open_request("b", a),
                               compare_request("same", 1, 1, DriverJson::value_t::discarded, 1),
                               compare_request("missing", 1, 9, DriverJson::value_t::discarded, 2), wait_for(2),
                               compare_request("cancelled", 1, 2, DriverJson::value_t::discarded, 3),
                               request("cancel", "pdf_job_cancel", {{"job", 2}}), wait_for(3),
                               request("after", "pdf_job_cancel", {{"job", 2}})});
  EXPECT_EQ(run.reply("same")["err"]["code"], "SAME_DOCUMENT");
  EXPECT_TRUE(run.channel_events(1).empty());
  // The start succeeds and returns a job number even though document 9 is not open. The failure
  // arrives later as an event, whereas the same document on both sides is refused in the reply
  // itself.
  EXPECT_EQ(run.reply("missing")["ok"], 1);
  const auto missing = run.channel_events(2);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].dump(), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
  EXPECT_EQ(run.reply("cancel")["ok"], true);
  EXPECT_EQ(run.channel_events(3).back().dump(), R"({"type":"cancelled"})");
  // The job has ended by then, so there is nothing left to cancel and the answer is false, not an
  // error.
  EXPECT_EQ(run.reply("after")["ok"], false);
}

TEST(CompareOverlay, MarksDifferencesWithinTheScaleAndPixelLimits) {
  const fs::path dir = fresh_test_dir("compare-overlay");
  const auto [a, b] = fixture_pair();
  const fs::path path_a = write_fixture(dir / "a.pdf", a);
  const fs::path path_b = write_fixture(dir / "b.pdf", b);
  // At scale 1 this page needs 14400 x 14400, over 207 million pixels, so it is too large even
  // without enlargement.
  FixturePage huge;
  huge.width = 14400;
  huge.height = 14400;
  huge.text = "Huge";
  const fs::path path_huge = write_fixture(dir / "huge.pdf", make_pdf({huge}));
  // A small page makes the highest scale testable: 200 points at scale 8 are 1600 pixels a side,
  // about 2.6 million in all.
  FixturePage small;
  small.width = 200;
  small.height = 200;
  small.text = "Small";
  const fs::path path_small = write_fixture(dir / "small.pdf", make_pdf({small}));
  // The request id also names the file in the bytes directory that holds the reply, such as
  // "self.bin", so ids must differ.
  auto overlay = [](const std::string& id, int a_doc, int pa, int b_doc, int pb, DriverJson scale) {
    return request(id, "pdf_compare_overlay",
                   {{"a", a_doc}, {"pageA", pa}, {"b", b_doc}, {"pageB", pb}, {"scale", std::move(scale)}});
  };
  const fs::path bytes = dir / "bytes";
  fs::create_directories(bytes);
  // The open requests fix the numbers: 1 and 2 are the pair, 3 the huge page, 4 the small one.
  // 8.0001 lies just past the limit, page 3 of b is one past its last index, and document 7 was
  // not opened.
  const auto run = run_driver({open_request("a", path_a), open_request("b", path_b), open_request("huge", path_huge),
                               open_request("small", path_small), overlay("self", 1, 0, 1, 0, 1.5),
                               overlay("pair", 2, 1, 2, 2, 0.5), overlay("max", 4, 0, 4, 0, 8),
                               overlay("letter-max", 1, 0, 2, 0, 8), overlay("over", 1, 0, 2, 0, 8.0001),
                               overlay("zero", 1, 0, 2, 0, 0), overlay("negative", 1, 0, 2, 0, -1),
                               overlay("range", 1, 0, 2, 3, 1), overlay("gone", 1, 0, 7, 0, 1),
                               overlay("too-large", 3, 0, 1, 0, 1)},
                              {.bytes_dir = bytes});
  const std::string self = read_file_bytes(bytes / "self.bin");
  uint32_t width = 0, height = 0;
  // The reply starts with width and height as 32-bit numbers, followed by four bytes per pixel.
  // memcpy reads them without relying on the alignment of the string's buffer.
  std::memcpy(&width, self.data(), 4);
  std::memcpy(&height, self.data() + 4, 4);
  // A Letter page of 612 x 792 points at scale 1.5 gives 918 x 1188 pixels.
  EXPECT_EQ(width, 918u);
  EXPECT_EQ(height, 1188u);
  ASSERT_EQ(self.size(), 8 + static_cast<size_t>(width) * height * 4);
  // A page compared with itself marks nothing: all four bytes of each pixel are zero, so the
  // overlay is fully transparent.
  EXPECT_TRUE(std::all_of(self.begin() + 8, self.end(), [](char c) { return c == 0; }));
  // Page 1 of b (the new page) against page 2: the texts differ somewhere.
  const std::string pair = read_file_bytes(bytes / "pair.bin");
  // The cast is needed where char is signed: the byte is then read as -116 and would never equal
  // the int 140. The search starts at byte 8 so that the size header cannot match.
  EXPECT_NE(std::find(pair.begin() + 8, pair.end(), static_cast<char>(140)), pair.end());
  // Scale 8 is accepted; at 8 a Letter page passes the render pixel cap.
  EXPECT_EQ(fs::file_size(bytes / "max.bin"), 8u + 1600 * 1600 * 4);
  // 4896 x 6336 is about 31 million pixels. The scale itself is valid, so the error names the
  // render size, not the scale.
  EXPECT_EQ(run.reply("letter-max")["err"]["code"], "RENDER_TOO_LARGE");
  for (const char* id : {"over", "zero", "negative"}) EXPECT_EQ(run.reply(id)["err"]["code"], "INVALID_SCALE") << id;
  EXPECT_EQ(run.reply("range")["err"]["code"], "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.reply("gone")["err"]["code"], "DOCUMENT_NOT_FOUND");
  EXPECT_EQ(run.reply("too-large")["err"]["code"], "RENDER_TOO_LARGE");
}

// The overlay refuses a page of this size at scale 1, but a comparison must still finish, with
// positions reported in page points whatever the scale used.
TEST(CompareJob, HugePagesAreComparedAtALowerScale) {
  const fs::path dir = fresh_test_dir("compare-huge");
  FixturePage page;
  page.width = 14400;
  page.height = 14400;
  page.text = "Huge page";
  const fs::path a = write_fixture(dir / "a.pdf", make_pdf({page}));
  // The page object is reused after a.pdf is written, so the two files differ in this square alone
  // and the text gives no change.
  page.extra_content = "0 0 0 rg 7000 7000 800 800 re f\n";
  const fs::path b = write_fixture(dir / "b.pdf", make_pdf({page}));
  const auto run = run_driver({open_request("a", a), open_request("b", b),
                               compare_request("compare", 1, 2, DriverJson::value_t::discarded, 1), wait_for(1)});
  const auto events = run.channel_events(1);
  ASSERT_EQ(events.back()["type"], "done") << events.back().dump();
  const auto& changes = events.back()["result"]["changes"];
  ASSERT_EQ(changes.size(), 1u);
  // One pixel covers more page at a lower scale, so the edges are less exact: 40 points for one
  // edge and 80 for the width, which depends on two.
  EXPECT_NEAR(changes[0]["rectsA"][0]["x"].get<double>(), 7000, 40);
  EXPECT_NEAR(changes[0]["rectsA"][0]["w"].get<double>(), 800, 80);
}

TEST(CompareJob, DenseWordPagesStayWithinMemory) {
  // Two pages of 10,000 words, every second one different: the word
  // difference runs to its limit of 4000 steps.
  const fs::path dir = fresh_test_dir("compare-dense");
  // Each word carries its own number, so no word repeats within a page. The revision turns odd
  // ones from w to x: w0 w1 w2 becomes w0 x1 w2.
  auto dense = [](bool revised) {
    std::string content;
    for (int line = 0; line < 100; ++line) {
      std::string text;
      for (int i = 0; i < 100; ++i) {
        const int n = line * 100 + i;
        text += (revised && n % 2 ? "x" : "w") + std::to_string(n) + " ";
      }
      // Baselines run from 1390 down to 1390 - 99 * 13 = 103, so all hundred lines stay on the
      // page. The words hold just letters and digits, so the string needs no escaping.
      content += "BT /F1 3 Tf 10 " + std::to_string(1390 - line * 13) + " Td (" + text + ") Tj ET\n";
    }
    FixturePage page;
    page.width = 1400;
    page.height = 1400;
    page.extra_content = content;
    return make_pdf({page});
  };
  const fs::path a = write_fixture(dir / "a.pdf", dense(false));
  const fs::path b = write_fixture(dir / "b.pdf", dense(true));
  const auto run = run_driver({open_request("a", a), open_request("b", b),
                               compare_request("compare", 1, 2, DriverJson::value_t::discarded, 1), wait_for(1)});
  rusage usage{};
  // RUSAGE_CHILDREN covers child processes that have ended and been waited for, so it is read
  // after run_driver returns. Its peak is that of the largest child, not a sum.
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  const auto events = run.channel_events(1);
  ASSERT_EQ(events.back()["type"], "done");
  const auto& changes = events.back()["result"]["changes"];
  // An exact difference would take 5,000 removals and 5,000 insertions, well past the limit.
  ASSERT_EQ(changes.size(), 1u);  // beyond the limit: one change of every word
  EXPECT_EQ(changes[0]["kind"], "changed");
  // The word w0 is the same in both documents. Finding it in the change shows that the whole page
  // was replaced, not just the words that differ.
  EXPECT_EQ(changes[0]["textA"].get<std::string>().substr(0, 6), "w0 w1 ");
  // Linux reports ru_maxrss in kilobytes, so the bound is 200 MiB.
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak resident kilobytes of the driver";
}

namespace {

// Sixteen (or more) pages of five lines against a revision with a word
// replaced, a line removed, a line added, a page inserted, a page removed, a
// drawing away from the text and one beside a changed word.
std::pair<std::string, std::string> long_fixture_pair(int pages = 16) {
  // The page and line numbers make each line unique, while the repeated words around them give the
  // word comparison chances to match in the wrong place. The edits sit on fixed page indexes up to
  // 13, so fewer than 14 pages would drop some of them.
  auto line_text = [](int page, int line) {
    return "Page " + std::to_string(page) + " line " + std::to_string(line) + " words alpha beta gamma";
  };
  std::vector<FixturePage> a, b;
  for (int page = 0; page < pages; ++page) {
    std::string original, revised;
    for (int line = 0; line < 5; ++line) {
      const float y = 100 + 20.0f * line;
      original += text_at(y, line_text(page, line));
      if (page == 3 && line == 2) revised += text_at(y, "Page 3 line 2 words alpha DELTA gamma");
      else if (page == 6 && line == 1) continue;
      else revised += text_at(y, line_text(page, line));
    }
    if (page == 9) revised += text_at(220, "an added line of new words");
    // From the top this drawing spans y 252 to 292, far below the last line, so it has to appear
    // as a visual change.
    if (page == 11) revised += "0 0 0 rg 300 500 60 40 re f\n";
    // The tall bar becomes a visual change at y 592. The small square lies at x 254, just right of
    // the changed word, which ends near 252, and has no entry of its own in the expected result.
    if (page == 3) revised += "0 0 0 rg 330 100 20 100 re f 0 0 0 rg 254 652 6 6 re f\n";
    a.push_back(page_of(original));
    // The inserted page goes in front of page 8, and page 13 is left out below. Both documents
    // thus have the same number of pages, though the pages between the two edits are shifted by
    // one.
    if (page == 8) b.push_back(page_of(text_at(100, "A page that only the revision holds")));
    if (page != 13) b.push_back(page_of(revised));
  }
  return {make_pdf(a), make_pdf(b)};
}

}  // namespace

TEST(CompareJob, LongPairGivesTheSameResultAsPageByPageReading) {
  // The result below was recorded when the comparison still read one page
  // and one pair at a time; reading ahead must not change a byte of it.
  const fs::path dir = fresh_test_dir("compare-long");
  const auto [a, b] = long_fixture_pair();
  const fs::path path_a = write_fixture(dir / "a.pdf", a);
  const fs::path path_b = write_fixture(dir / "b.pdf", b);
  const auto run = run_driver({open_request("a", path_a), open_request("b", path_b),
                               compare_request("compare", 1, 2, DriverJson::value_t::discarded, 1), wait_for(1)});
  const auto events = run.channel_events(1);
  ASSERT_FALSE(events.empty());
  // Progress 0, 16 + 16 pages read, 15 pairs holding both pages, done.
  ASSERT_EQ(events.size(), 49u);
  // Event i must report i steps done: pages may be read ahead, but progress still rises one by one
  // without gaps.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].dump(), R"({"type":"progress","done":)" + std::to_string(i) + R"(,"total":48})");
  }
  EXPECT_EQ(events.back().dump(),
            R"({"type":"done","result":{"pagesA":16,"pagesB":16,"pairs":[[0,0],[1,1],[2,2],[3,3],[4,4],[5,5],[6,6],[7,7],[null,8],[8,9],[9,10],[10,11],[11,12],[12,13],[13,null],[14,14],[15,15]],)"
            R"("changes":[{"id":1,"kind":"changed","pageA":3,"pageB":3,"rectsA":[{"x":213.40799,"y":128.65997,"w":23.35199,"h":14.028015}],"rectsB":[{"x":213.40799,"y":128.65997,"w":38.675995,"h":14.028015}],"textA":"beta","textB":"DELTA"},)"
            R"({"id":6,"kind":"visual","pageA":3,"pageB":3,"rectsA":[{"x":328,"y":592,"w":24,"h":104}],"rectsB":[{"x":328,"y":592,"w":24,"h":104}],"textA":"","textB":""},)"
            R"({"id":2,"kind":"deleted","pageA":6,"pageB":6,"rectsA":[{"x":135.37201,"y":108.65997,"w":144.73196,"h":14.028015},{"x":72,"y":128.65997,"w":60.035995,"h":14.028015}],"rectsB":[],"textA":"1 words alpha beta gamma Page 6 line","textB":""},)"
            R"({"id":3,"kind":"pageAdded","pageA":7,"pageB":8,"rectsA":[],"rectsB":[],"textA":"","textB":"A page that only the revision holds"},)"
            R"({"id":4,"kind":"added","pageA":9,"pageB":10,"rectsA":[],"rectsB":[{"x":72,"y":208.65997,"w":146.07599,"h":14.028015}],"textA":"","textB":"an added line of new words"},)"
            R"({"id":7,"kind":"visual","pageA":11,"pageB":12,"rectsA":[{"x":296,"y":248,"w":64,"h":48}],"rectsB":[{"x":296,"y":248,"w":64,"h":48}],"textA":"","textB":""},)"
            R"({"id":5,"kind":"pageDeleted","pageA":13,"pageB":13,"rectsA":[],"rectsB":[],"textA":"Page 13 line 0 words alpha beta gamma Page 13 line 1 words alpha beta gamma Page 13 line 2 words alpha beta gamma Page 13 line 3 words alpha beta gamma Page 13 line 4 words alpha beta gamma","textB":""}]}})");
}

TEST(CompareJob, TextHelpersLeaveTheResultUnchanged) {
  // Long enough for the page texts to go to text helper processes; the
  // events (progress and result) are those of the engine alone, also when a
  // helper crashes on one page and another answers garbage on one.
  const fs::path dir = fresh_test_dir("compare-helpers");
  const auto [a, b] = long_fixture_pair(72);
  const fs::path path_a = write_fixture(dir / "a.pdf", a);
  const fs::path path_b = write_fixture(dir / "b.pdf", b);
  // Runs both jobs in a new driver with the given environment and returns the events of channel 1,
  // then channel 2, as text. Comparing two such lists checks count, order and content at once.
  auto events_with = [&](std::vector<std::string> environment) {
    DriverOptions options;
    options.environment = std::move(environment);
    const auto run = run_driver({open_request("a", path_a), open_request("b", path_b),
                                 compare_request("visual", 1, 2, DriverJson::value_t::discarded, 1), wait_for(1),
                                 compare_request("text", 1, 2, {{"visual", false}}, 2), wait_for(2)},
                                options);
    // A helper that crashes must not take the driver down with it. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_EQ(run.exit_code, 0);
    std::vector<std::string> events;
    for (int channel : {1, 2}) {
      for (const auto& event : run.channel_events(channel)) events.push_back(event.dump());
    }
    return events;
  };
  const auto alone = events_with({"QUORVANE_TEXT_WORKER="});
  // The visual job sends 217 events and the text job 146, as it has no pair steps. Page 13 has no
  // partner, hence 71 pairs for 72 pages.
  ASSERT_EQ(alone.size(), (1 + 72 + 72 + 71 + 1) + (1 + 72 + 72 + 1));
  EXPECT_TRUE(alone.back().starts_with(R"({"type":"done","result":{"pagesA":72,"pagesB":72,)")) << alone.back();
  EXPECT_EQ(events_with({std::string("QUORVANE_TEXT_WORKER=") + QV_TEXT_WORKER}), alone);
  // Equality with the first run means that a page lost or answered wrongly by a helper is still
  // read correctly, and that its progress is counted exactly once.
  EXPECT_EQ(events_with({std::string("QUORVANE_TEXT_WORKER=") + QV_FAILING_TEXT_WORKER, "QV_FAILING_WORKER_CRASH=3",
                         "QV_FAILING_WORKER_GARBAGE=40"}),
            alone);
}
