// "pdf_ocr_info" and "pdf_ocr_start" through the driver: against stand-in
// tesseract programs on the search path (probe, failures, output that makes
// no sense, the private page image) and end to end with Debian's tesseract
// on a scanned page, checked with poppler's tools.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pdf/render/worker_render.h"
#include "pdf/text/page_text.h"
#include "pdf/text/text_find.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Scripts a driver with JSON commands and judges the recognition jobs by their replies, their
// channel events and the files they leave. A start command's reply does not carry the job's
// outcome; that arrives on the channel, so a wait step has to come before any command that depends
// on the result. Tests of probing and failures put a small shell script first on the search path,
// steered by environment variables. The end-to-end tests render a known text page, store it as a
// picture, have it recognised, and compare the words and their positions with the source page.
DriverJson wait_for(int channel) { return DriverJson{{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The default doc of 1 is the id of the first document opened in a driver run, so tests open their
// main file first. Jobs in one run use different channels, which keeps their events apart.
DriverJson ocr_start(int id, int channel, DriverJson options, int doc = 1) {
  return request(id, "pdf_ocr_start", {{"doc", doc}, {"options", std::move(options)}, {"onEvent", {{"__channel", channel}}}});
}

// A stand-in for tesseract: lists eng, osd and deu (all on standard
// error, as older releases print them), and answers a recognition as FAKE_MODE says, logging the image's
// path and mode to FAKE_LOG first.
const char* kFakeTesseract = R"(#!/bin/sh
if [ "$1" = "--list-langs" ]; then
  { echo 'List of available languages in "/fake/tessdata/" (3):'; printf 'eng\nosd\ndeu\n'; } >&2
  exit "${FAKE_LIST_STATUS:-0}"
fi
printf '%s\n' "$1" >> "$FAKE_LOG"
stat -c '%a' "$1" >> "$FAKE_LOG"
printf '%s\n' "$*" >> "$FAKE_LOG"
case "$FAKE_MODE" in
  fail) exit 2 ;;
  garbage) printf 'nothing\tlike\nTSV at all\n5\t1\n\001\002\n' ;;
  words) printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n'
         printf '5\t1\t1\t1\t1\t1\t300\t300\t400\t60\t96\tFAKEWORD\n' ;;
esac
exit 0
)";

// One test's own directories and call log. tmp is separate from the rest so that a test can demand
// that it is empty after a job.
struct FakeSetup {
  fs::path dir;
  fs::path bin;
  fs::path log;
  fs::path tmp;
};

FakeSetup fake_tesseract(const std::string& name) {
  FakeSetup setup;
  setup.dir = fresh_test_dir(name);
  setup.bin = setup.dir / "bin";
  setup.tmp = setup.dir / "tmp";
  setup.log = setup.dir / "calls.log";
  fs::create_directories(setup.bin);
  fs::create_directories(setup.tmp);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is made executable and run.
  std::ofstream(setup.bin / "tesseract") << kFakeTesseract;
  fs::permissions(setup.bin / "tesseract", fs::perms::owner_all);
  return setup;
}

DriverOptions fake_options(const FakeSetup& setup, const std::string& mode, const std::string& list_status = "0") {
  DriverOptions options;
  // bin comes first so that the script hides an installed tesseract; the system directories stay
  // on the path because the script itself calls stat.
  options.environment = {"PATH=" + setup.bin.string() + ":/usr/bin:/bin", "FAKE_MODE=" + mode,
                         "FAKE_LOG=" + setup.log.string(), "FAKE_LIST_STATUS=" + list_status,
                         "TMPDIR=" + setup.tmp.string()};
  return options;
}

// Condenses the last event of a channel to one comparable string, such as "failed:OCR_FAILED" or
// "done:1", where the number is the count of skipped pages. A channel without events gives "none".
std::string last_event_text(const DriverRun& run, int channel) {
  const auto events = run.channel_events(channel);
  if (events.empty()) return "none";
  const auto& event = events.back();
  const std::string type = event["type"];
  if (type == "failed") return "failed:" + event["code"].get<std::string>();
  if (type == "done") return "done:" + event["skipped"].dump();
  return type;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects standard output in blocks until the pipe is drained. The command goes through the
// shell, which is why callers put file paths in single quotes.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// Both output streams are searched because older releases list languages on standard error. The -x
// option demands a whole line, so a longer name containing "eng" does not count.
bool have_real_tesseract() { return std::system("tesseract --list-langs 2>&1 | grep -qx eng") == 0; }

// These lines are both drawn on the source page and expected back from recognition. "quartz" must
// occur exactly once among them, because source_word_box rejects a word with several hits.
const std::vector<std::string> kScanLines = {
    "The quick brown fox jumps over the lazy dog.",
    "Pack my box with five dozen liquor jugs.",
    "Sphinx of black quartz, judge my vow.",
    "How vexingly quick daft zebras jump!",
};

// At least 80 % of the words of the scanned lines are in text.
bool holds_most_scan_words(const std::string& text) {
  size_t words = 0, found = 0;
  for (const auto& line : kScanLines) {
    std::istringstream split(line);
    std::string word;
    // Splitting at white space leaves punctuation on the words, so "dog." counts only if its full
    // stop was read too.
    while (split >> word) {
      ++words;
      if (text.find(word) != std::string::npos) ++found;
    }
  }
  // Whole-number form of the 80 % limit: the four lines have 30 words, so 24 must be found, as 24
  // * 10 equals 30 * 8.
  return found * 10 >= words * 8;
}

// Both grey_scan and source_word_box build their document from this page, so the word box looked
// up later matches the pixels in the scan.
FixturePage scan_source_page() {
  FixturePage page;
  page.text = "Quarterly Report";
  page.lines = kScanLines;
  page.line_font_size = 18;
  return page;
}

// A grey picture, rows from the top.
struct GreyScan {
  uint32_t width = 0;
  uint32_t height = 0;
  // One byte per pixel with no padding between rows, so pixel (x, y) is at y * width + x.
  std::string pixels;
};

// The source page rendered at 150 dpi in grey.
GreyScan grey_scan() {
  const DocumentId source = open_test_document(make_pdf({scan_source_page()}));
  // The scale is pixels per point: a page of 612 by 792 points becomes 1275 by 1650 pixels.
  auto image = on_test_engine([source](Engine& e) { return render_page_bgra(e, source, 0, 150.0f / 72.0f); });
  if (!image) throw std::runtime_error("render failed");
  GreyScan scan{image->width, image->height, std::string(static_cast<size_t>(image->width) * image->height, '\0')};
  for (size_t i = 0; i < scan.pixels.size(); ++i) {
    // The four bytes of a pixel start with blue, green and red; the fourth is not used. The
    // weights add up to 256, so the shift by 8 keeps the range: white gives 255 * 256 >> 8 = 255.
    const uint8_t* p = image->pixels.data() + i * 4;
    scan.pixels[i] = static_cast<char>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
  }
  return scan;
}

// The scan turned clockwise by quarter_turns quarter turns, as a scanner
// fed the sheet sideways or upside down would give it.
GreyScan turned(const GreyScan& scan, int quarter_turns) {
  const bool swapped = quarter_turns % 2 == 1;
  // The copied pixels only give the buffer its size; the loop below overwrites all of them. Width
  // and height trade places for one or three turns.
  GreyScan out{swapped ? scan.height : scan.width, swapped ? scan.width : scan.height, scan.pixels};
  for (uint32_t y = 0; y < out.height; ++y) {
    for (uint32_t x = 0; x < out.width; ++x) {
      // Works backwards from the target pixel to its source, which fills the result without gaps.
      // For one turn, target (0, 0) takes source (0, height - 1), the bottom left corner; for
      // three turns it takes (width - 1, 0), the top right. Zero turns would copy the picture as
      // it is.
      uint32_t sx = x, sy = y;
      if (quarter_turns == 1) sx = y, sy = scan.height - 1 - x;
      if (quarter_turns == 2) sx = scan.width - 1 - x, sy = scan.height - 1 - y;
      if (quarter_turns == 3) sx = scan.width - 1 - y, sy = x;
      out.pixels[static_cast<size_t>(y) * out.width + x] = scan.pixels[static_cast<size_t>(sy) * scan.width + sx];
    }
  }
  return out;
}

// The page rendered at 150 dpi in grey and stored as the only content of
// page 0, an image without any text; page 1 carries real text.
std::string scanned_pdf() {
  const GreyScan scan = grey_scan();
  const std::string grey = scan.pixels;
  const std::string size = "/Width " + std::to_string(scan.width) + " /Height " + std::to_string(scan.height);
  // The cm operator stretches the image's unit square over the whole 612 by 792 page, so places on
  // the scan equal places on the source page. Objects 3 to 5 form the scanned page and 6 to 8 the
  // text page; the references between them are written by hand and must follow any renumbering.
  return assemble_pdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R >> >> "
             "/Contents 4 0 R >>"},
      {4, 0, "<< >>", std::string("q 612 0 0 792 0 0 cm /Im0 Do Q")},
      {5, 0, "<< /Type /XObject /Subtype /Image " + size +
                 " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
       deflate_bytes(grey)},
      {6, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 8 0 R >> >> "
             "/Contents 7 0 R >>"},
      {7, 0, "<< >>", std::string("BT /F1 24 Tf 72 700 Td (Already searchable) Tj ET")},
      {8, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
}

// Three pages, each only the scan: turned a quarter clockwise (a landscape
// page), upside down, and turned a quarter anticlockwise; no /Rotate.
std::string turned_scans_pdf() {
  const GreyScan scan = grey_scan();
  std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 6 0 R 9 0 R] /Count 3 >>"},
  };
  for (int turns = 1; turns <= 3; ++turns) {
    // Each page takes three object numbers in a row: page, content, image. Two turns give 6, 7 and
    // 8, and the page numbers 3, 6 and 9 must match the /Kids array above.
    const int page = 3 * turns;
    const GreyScan shown = turned(scan, turns);
    // The page box and the drawing matrix change sides together with the pixels, otherwise the
    // turned scan would be stretched.
    const bool landscape = turns != 2;
    const std::string box = landscape ? "792 612" : "612 792";
    objects.push_back({page, 0,
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + box + "] /Resources << /XObject << /Im0 " +
                           std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>"});
    objects.push_back({page + 1, 0, "<< >>", "q " + std::string(landscape ? "792 0 0 612" : "612 0 0 792") +
                                                 " 0 0 cm /Im0 Do Q"});
    objects.push_back({page + 2, 0,
                       "<< /Type /XObject /Subtype /Image /Width " + std::to_string(shown.width) + " /Height " +
                           std::to_string(shown.height) +
                           " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                       deflate_bytes(shown.pixels)});
  }
  return assemble_pdf(objects);
}

// Where a word stands on the source page, in view space.
Rect source_word_box(const std::string& word) {
  const DocumentId source = open_test_document(make_pdf({scan_source_page()}));
  auto text = on_test_engine([source](Engine& e) { return page_text(e, source, 0); });
  // The word is widened byte by byte, which is right for ASCII words only.
  auto hits = find_in_page(**text, 0, std::u32string(word.begin(), word.end()), false, true);
  // A missing or repeated word would leave no single position to compare with, so the helper stops
  // the test here.
  if (hits.size() != 1 || hits[0].rects.empty()) throw std::runtime_error("word not on the source page");
  return hits[0].rects[0];
}

}  // namespace

TEST(OcrCommands, ProbeReadsTesseractsLanguageList) {
  const FakeSetup setup = fake_tesseract("ocr-probe");
  const auto listed = run_driver({request(1, "pdf_ocr_info")}, fake_options(setup, "words"));
  // The script also lists osd, which must not be offered as a language; the other two keep the
  // order of the listing.
  EXPECT_EQ(listed.reply(1)["ok"].dump(),
            R"({"engine":"tesseract","languages":[{"tag":"eng","locale":"en"},{"tag":"deu","locale":"de"}],)"
            R"("defaultLanguage":"eng"})");
  const std::string nothing = R"({"engine":null,"languages":[],"defaultLanguage":null})";
  // The same list is printed but with exit status 1, and the reply must then be the same as with
  // no engine at all.
  const auto failing = run_driver({request(1, "pdf_ocr_info")}, fake_options(setup, "words", "1"));
  EXPECT_EQ(failing.reply(1)["ok"].dump(), nothing);

  // No tesseract anywhere on the search path.
  DriverOptions bare;
  // This directory is never created, so the program lookup has nothing to find.
  bare.environment = {"PATH=" + (setup.dir / "empty").string()};
  const fs::path file = write_fixture(setup.dir / "plain.pdf", make_lettered_pdf(1));
  // Opening a document works without tesseract. The missing program is reported on the job's
  // channel, not just by the probe.
  const auto missing = run_driver({request(1, "pdf_ocr_info"), request(2, "pdf_open", {{"path", file.string()}}),
                                   ocr_start(3, 1, {{"language", "eng"}}), wait_for(1)},
                                  bare);
  EXPECT_EQ(missing.reply(1)["ok"].dump(), nothing);
  EXPECT_EQ(last_event_text(missing, 1), "failed:OCR_UNAVAILABLE");
}

TEST(OcrCommands, StartRefusesBadArgumentsAndReportsJobFailures) {
  const FakeSetup setup = fake_tesseract("ocr-failures");
  const fs::path file = write_fixture(setup.dir / "plain.pdf", make_lettered_pdf(2));
  const fs::path locked =
      write_fixture(setup.dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(1), "open", "owner", 4));
  // The locked file is opened second and therefore has id 2, used by the start on channel 4. A
  // wait follows each start that becomes a job, so the jobs do not overlap.
  const auto run = run_driver(
      {request(1, "pdf_open", {{"path", file.string()}}),
       request(2, "pdf_open", {{"path", locked.string()}, {"password", "open"}}),
       ocr_start(3, 1, {{"pages", {0}}}),  // no language: the shell's argument error
       ocr_start(4, 2, {{"language", "fra"}}), wait_for(2),
       ocr_start(5, 3, {{"language", "ENG"}}), wait_for(3),
       ocr_start(6, 4, {{"language", "eng"}}, 2), wait_for(4),
       ocr_start(7, 5, {{"language", "eng"}, {"pages", {0}}}), wait_for(5),
       request(8, "pdf_state", {{"doc", 1}})},
      fake_options(setup, "fail"));
  EXPECT_TRUE(run.reply(3)["err"].is_string()) << run.reply(3).dump();
  // An unavailable language still gets a job id, since the language is judged inside the job and
  // reported on the channel.
  EXPECT_TRUE(run.reply(4)["ok"].is_number_unsigned());
  EXPECT_EQ(last_event_text(run, 2), "failed:OCR_LANGUAGE_UNAVAILABLE");
  // Language tags are compared with case: "ENG" is refused although "eng" is listed.
  EXPECT_EQ(last_event_text(run, 3), "failed:OCR_LANGUAGE_UNAVAILABLE");
  // The right password was given at opening, yet recognition is still refused for an encrypted
  // document.
  EXPECT_EQ(last_event_text(run, 4), "failed:OCR_ENCRYPTED");
  EXPECT_EQ(last_event_text(run, 5), "failed:OCR_FAILED");
  EXPECT_EQ(run.reply(8)["ok"]["revision"], 1);

  // The page image went to a private file of its own, removed afterwards.
  std::istringstream log(read_text(setup.log));
  std::string image, mode, arguments;
  // The script logs three lines per recognition, in this order: path, file mode, full arguments. A
  // language listing exits before the logging and leaves no lines here.
  ASSERT_TRUE(std::getline(log, image) && std::getline(log, mode) && std::getline(log, arguments));
  EXPECT_EQ(fs::path(image).parent_path(), setup.tmp);
  EXPECT_EQ(fs::path(image).filename().string().rfind("quorvane-pdf-ocr-", 0), 0u) << image;
  EXPECT_EQ(fs::path(image).extension(), ".png");
  // Mode 600 lets the owner alone read and write the page image.
  EXPECT_EQ(mode, "600");
  EXPECT_EQ(arguments, image + " stdout -l eng --psm 3 tsv");
  // This recognition ended with exit status 2, so the image has to be removed on the failure path
  // too.
  EXPECT_TRUE(fs::is_empty(setup.tmp));
}

TEST(OcrCommands, OutputWithoutWordsChangesNothingAndWordsBecomeOneUndoStep) {
  const FakeSetup setup = fake_tesseract("ocr-outputs");
  const fs::path file = write_fixture(setup.dir / "plain.pdf", make_lettered_pdf(2));
  const auto garbage = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                                   ocr_start(2, 1, {{"language", "deu"}, {"skipText", false}}), wait_for(1)},
                                  fake_options(setup, "garbage"));
  const auto events = garbage.channel_events(1);
  // Two pages give progress 0, 1 and 2 of 2 and then the final event, which is why the end state
  // is read from index 3.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].dump(), R"({"type":"progress","done":0,"total":2})");
  EXPECT_EQ(events[3]["state"]["revision"], 1);
  EXPECT_EQ(events[3]["state"]["canUndo"], false);
  EXPECT_EQ(last_event_text(garbage, 1), "done:0");

  // A null page list is accepted like a missing one, and the text check below looks at the second
  // page to show that it was covered.
  const auto words = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                                 ocr_start(2, 1, {{"language", "eng"}, {"pages", nullptr}}), wait_for(1),
                                 request(3, "pdf_page_text", {{"doc", 1}, {"page", 1}}),
                                 request(4, "pdf_undo", {{"doc", 1}})},
                                fake_options(setup, "words"));
  const auto done = words.channel_events(1).back();
  EXPECT_EQ(done["type"], "done");
  EXPECT_EQ(done["outputs"], DriverJson::array());
  EXPECT_EQ(done["state"]["revision"], 2);
  EXPECT_EQ(done["state"]["undoLabel"], "ocr");
  std::string page_text;
  for (const auto& segment : words.reply(3)["ok"]["segments"]) page_text += segment["text"].get<std::string>();
  EXPECT_NE(page_text.find("FAKEWORD"), std::string::npos) << words.reply(3).dump();
  // Words were written to the document by a single job, so one undo must use up the whole history.
  // A separate step per page would leave canUndo true.
  EXPECT_EQ(words.reply(4)["ok"]["canUndo"], false);
}

TEST(OcrCommands, ScannedPageBecomesSearchableAndLooksTheSame) {
  if (!have_real_tesseract()) GTEST_SKIP() << "tesseract with English is not installed (scripts/setup)";
  const fs::path dir = fresh_test_dir("ocr-scanned");
  const fs::path scanned = write_fixture(dir / "scanned.pdf", scanned_pdf());
  const fs::path saved = dir / "searchable.pdf";
  // Saving and searching come after the wait on channel 1, so both see the recognised text. The
  // search reports on a channel of its own and needs its own wait before the run ends.
  const auto run = run_driver({request(1, "pdf_open", {{"path", scanned.string()}}),
                               ocr_start(2, 1, {{"language", "eng"}}), wait_for(1),
                               request(3, "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
                               request(4, "pdf_search_start", {{"doc", 1}, {"query", "quartz"},
                                                               {"onEvent", {{"__channel", 2}}}}),
                               wait_for(2)});
  // The one skipped page is the second, which already carries real text.
  ASSERT_EQ(last_event_text(run, 1), "done:1") << run.channel_events(1).back().dump();
  ASSERT_TRUE(run.reply(3).contains("ok")) << run.reply(3).dump();

  // Most words come back out of the file.
  const std::string text = command_output("pdftotext -f 1 -l 1 '" + saved.string() + "' -");
  EXPECT_TRUE(holds_most_scan_words(text)) << text;

  // The hit lies over the word's pixels.
  const Rect expected = source_word_box("quartz");
  // One rectangle with its centre within 6 points of the expected centre in both directions, and
  // its width within 8, is enough. The margins allow for the recogniser's box differing a little
  // from the font's.
  bool over_pixels = false;
  for (const auto& event : run.channel_events(2)) {
    // The channel also carries events without hits, which are passed over.
    if (event["type"] != "hits") continue;
    for (const auto& hit : event["hits"]) {
      for (const auto& rect : hit["rects"]) {
        const float cx = rect["x"].get<float>() + rect["w"].get<float>() / 2;
        const float cy = rect["y"].get<float>() + rect["h"].get<float>() / 2;
        over_pixels = over_pixels || (std::abs(cx - (expected.x + expected.w / 2)) < 6 &&
                                      std::abs(cy - (expected.y + expected.h / 2)) < 6 &&
                                      std::abs(rect["w"].get<float>() - expected.w) < 8);
      }
    }
  }
  EXPECT_TRUE(over_pixels) << "expected near " << expected.x << "," << expected.y << " " << expected.w << "x"
                           << expected.h;

  EXPECT_NE(command_output("pdffonts '" + saved.string() + "'").find("QuorvaneOCR"), std::string::npos);
  // Both files are rendered in full and hashed, so a single changed grey value on either page
  // would show. The added text must therefore leave no visible mark.
  const std::string before = command_output("pdftoppm -r 60 -gray '" + scanned.string() + "' | md5sum");
  const std::string after = command_output("pdftoppm -r 60 -gray '" + saved.string() + "' | md5sum");
  EXPECT_EQ(before, after);
}

TEST(OcrCommands, ScansLyingOnTheirSideOrUpsideDownAreReadUpright) {
  if (!have_real_tesseract()) GTEST_SKIP() << "tesseract with English is not installed (scripts/setup)";
  const fs::path dir = fresh_test_dir("ocr-turned");
  const fs::path scans = write_fixture(dir / "turned.pdf", turned_scans_pdf());
  const fs::path saved = dir / "searchable.pdf";
  const auto run = run_driver({request(1, "pdf_open", {{"path", scans.string()}}),
                               ocr_start(2, 1, {{"language", "eng"}}), wait_for(1),
                               request(3, "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  // None of the three pages has text of its own, so nothing is skipped, and a zero for unoriented
  // means no page was given up because its direction could not be told.
  ASSERT_EQ(last_event_text(run, 1), "done:0") << run.channel_events(1).back().dump();
  EXPECT_EQ(run.channel_events(1).back()["unoriented"], 0);
  ASSERT_TRUE(run.reply(3).contains("ok")) << run.reply(3).dump();

  // A point (x, y) of the upright source page shows at (792 - y, x) when
  // turned clockwise, (612 - x, 792 - y) upside down and (y, 612 - x) turned
  // anticlockwise.
  const Rect s = source_word_box("quartz");
  struct Case {
    int page;
    const char* name;
    Rect expected;
  };
  // The far edge of the source box becomes the near edge after turning, hence the sums inside the
  // subtractions. A box at (100, 200), 50 wide and 12 high, becomes (580, 100, 12, 50) clockwise,
  // (462, 580, 50, 12) upside down and (200, 462, 12, 50) anticlockwise.
  const Case cases[] = {
      {1, "turned clockwise", {792 - (s.y + s.h), s.x, s.h, s.w}},
      {2, "upside down", {612 - (s.x + s.w), 792 - (s.y + s.h), s.w, s.h}},
      {3, "turned anticlockwise", {s.y, 612 - (s.x + s.w), s.h, s.w}},
  };
  for (const Case& c : cases) {
    // Poppler counts pages from 1, as the cases do. The string ends with the opening quote of the
    // file path; the callers add the closing one.
    const std::string pages = " -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) + " '";
    // The words read right.
    const std::string text = command_output("pdftotext" + pages + saved.string() + "' -");
    EXPECT_TRUE(holds_most_scan_words(text)) << c.name << ": " << text;

    // And lie over their pixels: the box poppler gives the word is where the
    // turned scan shows it, long the way the word runs.
    const std::string boxes = command_output("pdftotext -bbox" + pages + saved.string() + "' -");
    // Matching from the end of the tag finds "quartz," with its comma as well. The backward search
    // then reaches the opening tag of that same word.
    const size_t word = boxes.find(">quartz");
    ASSERT_NE(word, std::string::npos) << c.name << ": " << boxes;
    const size_t open = boxes.rfind("<word ", word);
    auto attribute = [&](const std::string& name) {
      // Skips the name, the equals sign and the opening quote, so for xMin the value starts 6
      // characters on. Searching from open keeps the attribute to this word's tag.
      const size_t at = boxes.find(name + "=\"", open) + name.size() + 2;
      return std::stof(boxes.substr(at, boxes.find('"', at) - at));
    };
    const float x0 = attribute("xMin"), y0 = attribute("yMin"), x1 = attribute("xMax"), y1 = attribute("yMax");
    EXPECT_NEAR((x0 + x1) / 2, c.expected.x + c.expected.w / 2, 6) << c.name;
    EXPECT_NEAR((y0 + y1) / 2, c.expected.y + c.expected.h / 2, 6) << c.name;
    // A centre can be right even when the text runs the wrong way, so the longer side is compared
    // too: upright boxes for the two sideways pages, a wide one for the page upside down.
    EXPECT_EQ(x1 - x0 > y1 - y0, c.expected.w > c.expected.h) << c.name << ": " << boxes.substr(open, 120);
  }
}
