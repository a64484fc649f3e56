// The redaction commands end to end through quorvane-cmd: find, apply (with
// its commit, cover boxes, labels and the rasterising fallback), analysis,
// cancel and undo; the saved files are read back with poppler and qpdf.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "pdf/fonts/loaded_font.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/rewrite/object_document.h"
#include "lib/unicode_text.h"
#include "support/driver.h"
#include "support/font_files.h"
#include "support/object_documents.h"
#include "support/fixtures.h"
#include "support/raster.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// Drives redaction jobs by script: each test writes a small PDF, hands run_driver an ordered list
// of requests and then checks the replies by request id, the events by channel number and the
// saved file through outside tools. A start request answers at once, while progress and the final
// event arrive on the channel given as onEvent, so a wait on that channel has to stand before any
// save that needs the finished work. Marks use view coordinates in points, with y measured down
// from the top of the page, while the fixtures are written in PDF coordinates, with y measured
// upwards.
DriverJson channel_arg(int channel) { return {{"__channel", channel}}; }
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The document number is fixed at 1, so a script has to open exactly the file it means before this
// request. The query goes through as given: text, pattern and presets may be used alone or
// together, and an invalid one is reported in the reply to this id rather than on the channel.
DriverJson find_request(const std::string& id, DriverJson query, int channel) {
  return request(id, "pdf_redact_find_start", {{"doc", 1}, {"query", std::move(query)}, {"onEvent", channel_arg(channel)}});
}

// Options may be an empty object, in which case the command's defaults apply. The marks can be the
// result array of an earlier search, passed on unchanged, or rectangles written by hand with no
// source or text.
DriverJson apply_request(const std::string& id, DriverJson marks, DriverJson options, int channel) {
  return request(id, "pdf_redact_apply_start",
                 {{"doc", 1}, {"marks", std::move(marks)}, {"options", std::move(options)}, {"onEvent", channel_arg(channel)}});
}

// For a finished job this is its closing event: done, failed or cancelled. A channel without
// events gives a null value.
DriverJson last_event(const DriverRun& run, int channel) {
  const auto events = run.channel_events(channel);
  return events.empty() ? DriverJson() : events.back();
}

std::string file_text(const fs::path& path) { return read_file_bytes(path); }

// One Letter page: an e-mail address, a card number, a number failing the
// card check sum, a phone number, a word drawn by a form XObject, a 12 x 6
// image (at 72 480, 120 x 60 points) and a note with its pop-up over the
// e-mail address. Helvetica without /Widths: the standard widths apply.
std::string personal_data_pdf() {
  // The search word is drawn inside the form and not in the page's own stream, so finding and
  // removing it means following the Do operator. The form is shifted to 72 600 and its text starts
  // at 0 10, which puts the word's baseline at 610 on the page.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (Mail alice@example.com now) Tj ET\n"
      "BT /F1 12 Tf 72 680 Td (Card 4111 1111 1111 1111) Tj ET\n"
      "BT /F1 12 Tf 72 660 Td (Fake 4111 1111 1111 1112) Tj ET\n"
      "BT /F1 12 Tf 72 640 Td (Call 555-123-4567 today) Tj ET\n"
      "q 1 0 0 1 72 600 cm /Fm1 Do Q\n"
      "q 120 0 0 60 72 480 cm /Im1 Do Q\n";
  // References count objects from 1 in the order of this list, so an entry put in the middle
  // shifts every later number. The image is object 7, and the first test relies on that number.
  // The pop-up at 400 600 lies away from all the marked text, so it can only go along with the
  // note that owns it.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm1 6 0 R /Im1 7 0 R >> >> /Contents 4 0 R /Annots [8 0 R 9 0 R] >>",
      stream_object("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 400 40] /Resources << /Font << /F1 5 0 R >> >>",
                    "BT /F1 12 Tf 0 10 Td (Hidden SECRETWORD here) Tj ET"),
      stream_object("/Type /XObject /Subtype /Image /Width 12 /Height 6 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    std::string(12 * 6 * 3, '\x30')),
      "<< /Type /Annot /Subtype /Text /Rect [150 698 170 712] /Contents (NOTETEXT) /Popup 9 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [400 600 550 700] /Parent 8 0 R >>",
  });
}

// Both fields must match exactly, so the text has to be given as the page shows it, with the
// spaces of a card number or the hyphens of a phone number.
bool has_mark(const DriverJson& marks, const std::string& source, const std::string& text) {
  return std::any_of(marks.begin(), marks.end(), [&](const DriverJson& mark) {
    return mark["source"] == source && mark["text"] == text;
  });
}

// Fraction of the pixels of the view-space area (points) that are dark, and
// the count of light ones, in a 144 dpi render.
struct AreaPixels {
  double dark = 0;
  int light = 0;
};

// At 144 dpi a point is two pixels, and two pixels are left out along each edge so that blurred
// borders do not count. An area at 10 10 of 20 x 10 points gives columns 22 to 57 and rows 22 to
// 37, or 576 pixels. The end test adds 2 to the unsigned counter instead of subtracting from the
// limit, which could wrap for a tiny area. Nothing here clips the area to the image, so it must
// lie on the page.
AreaPixels area_pixels(const RgbaImage& image, float x, float y, float w, float h) {
  AreaPixels out;
  int total = 0, dark = 0;
  for (uint32_t py = static_cast<uint32_t>(y * 2 + 2); py + 2 < static_cast<uint32_t>((y + h) * 2); ++py) {
    for (uint32_t px = static_cast<uint32_t>(x * 2 + 2); px + 2 < static_cast<uint32_t>((x + w) * 2); ++px) {
      const auto p = image.at(px, py);
      ++total;
      // Pixels between the two thresholds, such as smoothed letter edges, count in the total but
      // are neither dark nor light.
      if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++dark;
      if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++out.light;
    }
  }
  // An area too small to hold a pixel after the inset gives 0 and not a division by zero.
  out.dark = total ? static_cast<double>(dark) / total : 0;
  return out;
}

// The resolution has to stay at 144 dpi, because area_pixels turns points into pixels by doubling
// them. With -singlefile pdftoppm adds no page number, so the picture is exactly the prefix plus
// .png. A failed run gives nullopt.
std::optional<RgbaImage> render_first_page(const fs::path& pdf, const fs::path& prefix) {
  const auto run = run_tool("pdftoppm -r 144 -f 1 -l 1 -png -singlefile " + shell_quote(pdf) + " " + shell_quote(prefix));
  if (run.exit_code != 0) return std::nullopt;
  return decode_png(read_file_bytes(prefix.string() + ".png"));
}

TEST(RedactionJobs, FindsPersonalDataAndRedactsItForGood) {
  const fs::path dir = fresh_test_dir("redact_jobs_personal");
  const fs::path pdf = write_fixture(dir / "in.pdf", personal_data_pdf());

  // One query mixes a literal word with three presets; each mark that comes back names what found
  // it, either "search" or the preset.
  const auto found = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                 find_request("find", {{"text", "SECRETWORD"}, {"presets", {"email", "card", "phone"}}}, 1),
                                 wait_for(1)});
  // This reply only shows that the job was accepted. The marks themselves come with the done event
  // on channel 1.
  ASSERT_TRUE(found.reply("find").contains("ok")) << found.reply("find").dump();
  const DriverJson done = last_event(found, 1);
  ASSERT_EQ(done["type"], "done") << done.dump();
  EXPECT_EQ(done["truncated"], false);
  const DriverJson& marks = done["result"];
  EXPECT_TRUE(has_mark(marks, "search", "SECRETWORD")) << marks.dump();
  EXPECT_TRUE(has_mark(marks, "email", "alice@example.com")) << marks.dump();
  EXPECT_TRUE(has_mark(marks, "card", "4111 1111 1111 1111")) << marks.dump();
  EXPECT_TRUE(has_mark(marks, "phone", "555-123-4567")) << marks.dump();
  // In the Luhn sum every second digit is doubled: 4111 1111 1111 1111 adds up to 30, a multiple
  // of ten, while the last digit 2 makes it 31, so this number must not be reported as a card.
  EXPECT_FALSE(has_mark(marks, "card", "4111 1111 1111 1112")) << marks.dump();

  // The area mark goes into a copy, so that marks still holds just the search results when the
  // e-mail box is looked up further down. The image spans x 72 to 192 and, from the top, y 252 to
  // 312, so the added rectangle lies wholly inside it and covers only a part.
  DriverJson apply_marks = marks;
  // Part of the image (its pixels stand for text in a scan).
  apply_marks.push_back({{"page", 0}, {"rects", {{{"x", 80}, {"y", 260}, {"w", 40}, {"h", 20}}}}, {"source", "area"}});
  const fs::path out = dir / "out.pdf";
  const fs::path undone = dir / "undone.pdf";
  // The order of this script matters: the first save has to follow the wait and precede the undo,
  // so that out.pdf holds the redacted state and undone.pdf the restored one. The document is
  // opened anew here, and the marks from the first run carry over only as plain data.
  const auto applied = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                   apply_request("apply", apply_marks, {{"overlayText", " REDACTED "}}, 2),
                                   wait_for(2),
                                   request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}}),
                                   request("undo", "pdf_undo", {{"doc", 1}}),
                                   request("save-undone", "pdf_save_as", {{"doc", 1}, {"path", undone.string()}})});
  ASSERT_TRUE(applied.reply("apply").contains("ok")) << applied.reply("apply").dump();
  const auto events = applied.channel_events(2);
  // The total is 2 although just one page is marked, and no progress event reports 2 of 2: the
  // done event takes its place.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].dump(), DriverJson({{"type", "progress"}, {"done", 0}, {"total", 2}}).dump());
  EXPECT_EQ(events[1].dump(), DriverJson({{"type", "progress"}, {"done", 1}, {"total", 2}}).dump());
  ASSERT_EQ(events[2]["type"], "done") << events[2].dump();
  const DriverJson& result = events[2]["result"];
  EXPECT_EQ(result["state"]["undoLabel"], "redact");
  EXPECT_EQ(result["annotations"], 2) << "the note and its pop-up";
  // Both lists are empty when the page was scrubbed in place. Had it been turned into an image,
  // the missing words below would prove nothing about the removal of single glyphs.
  EXPECT_EQ(result["rasterized"], DriverJson::array());
  EXPECT_EQ(result["forced"], DriverJson::array());
  EXPECT_GT(result["stats"]["glyphs"].get<int>(), 0);
  // The image is only partly under the mark, so it counts as painted over and must still be in the
  // saved file.
  EXPECT_EQ(result["stats"]["imagesPainted"], 1);
  ASSERT_TRUE(applied.reply("save").contains("ok")) << applied.reply("save").dump();

  const auto text = run_tool("pdftotext " + shell_quote(out) + " -");
  ASSERT_EQ(text.exit_code, 0) << text.output;
  // The QDF form writes the streams uncompressed and the objects outside object streams, so a
  // plain byte search can see page content and dictionaries that pdftotext would not show.
  const auto qdf = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(out) + " " + shell_quote(dir / "qdf.pdf"));
  ASSERT_EQ(qdf.exit_code, 0) << qdf.output;
  // The label font's resource name is numbered at random, and may hold "4111".
  const std::string objects =
      std::regex_replace(file_text(dir / "qdf.pdf"), std::regex("/QvRd[A-Za-z]*[0-9]+"), "/QvRd");
  // Each term is looked for twice, as extracted text and as bytes of the objects. Both card lines
  // begin with 4111, so the loop passes only when the number that got no card mark is gone as
  // well.
  for (const std::string term : {"alice", "SECRETWORD", "555-123", "4111"}) {
    EXPECT_EQ(text.output.find(term), std::string::npos) << term << " in\n" << text.output;
    EXPECT_EQ(objects.find(term), std::string::npos) << term;
  }
  EXPECT_NE(text.output.find("Mail"), std::string::npos) << "unmarked words stay";
  EXPECT_EQ(objects.find("NOTETEXT"), std::string::npos);
  EXPECT_EQ(objects.find("/Popup"), std::string::npos);

  const auto images = run_tool("pdfimages -list " + shell_quote(out));
  std::istringstream rows(images.output);
  std::string row;
  std::vector<std::string> image_objects;
  // pdfimages prints a heading and a dashed line first, so rows count from the third line. The
  // eleventh column, index 10, is the object number of the image.
  for (int line = 0; std::getline(rows, row); ++line) {
    if (line < 2 || row.empty()) continue;
    std::istringstream fields(row);
    std::vector<std::string> cols{std::istream_iterator<std::string>(fields), {}};
    if (cols.size() > 10) image_objects.push_back(cols[10]);
  }
  ASSERT_EQ(image_objects.size(), 1u) << images.output;
  // Im1 was object 7 of the fixture, so seeing that number again would mean that the stream with
  // the unpainted pixels is still the one in use.
  EXPECT_NE(image_objects[0], "7") << "the painted copy replaces the original image";

  auto page = render_first_page(out, dir / "out");
  ASSERT_TRUE(page.has_value());
  // The e-mail address's cover: black, with the white label inside.
  const DriverJson& email = *std::find_if(marks.begin(), marks.end(), [](const DriverJson& m) { return m["source"] == "email"; });
  const DriverJson& box = email["rects"][0];
  // The box is in view points, as area_pixels expects. More than half of it must be dark, which
  // leaves room for the letters, and more than ten light pixels show that a label was drawn at
  // all.
  const AreaPixels covered = area_pixels(*page, box["x"], box["y"], box["w"], box["h"]);
  EXPECT_GT(covered.dark, 0.5);
  EXPECT_GT(covered.light, 10) << "the label";

  const auto original_text = run_tool("pdftotext " + shell_quote(undone) + " -");
  EXPECT_NE(original_text.output.find("alice@example.com"), std::string::npos) << "one undo restores the page";
}

// A search answers its id at once whatever its query repeats: 20,000 copies
// of a preset count as one before the job starts. A 600-page search started
// just before it (about a second and a half of page text) is still going
// when that id comes back; with every copy compiled, the reply came seconds
// after it ended. The repeated preset finds each address once.
TEST(RedactionJobs, FindAnswersItsIdAtOnceWhateverThePresetsRepeat) {
  const fs::path dir = fresh_test_dir("redact_jobs_repeated_presets");
  std::vector<std::string> lines = {"Mail alice@example.com now"};
  for (int i = 0; i < 30; ++i) lines.push_back("Line " + std::to_string(i) + " of filler words for the page text");
  // Each page holds the address once among 31 lines, so the expected number of marks equals the
  // number of pages, 600.
  const std::vector<std::vector<std::string>> pages(600, lines);
  const fs::path pdf = write_fixture(dir / "in.pdf", make_text_pdf(pages));
  DriverJson repeated = DriverJson::array();
  for (int i = 0; i < 20000; ++i) repeated.push_back("email");
  DriverOptions pipelined;
  pipelined.pipeline = true;
  // The long search has to be started first: its end on channel 1 is the yardstick against which
  // the reply to the second request is placed.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}), {{"cmd", "@idle"}},
                               find_request("long", {{"text", "Mail"}}, 1),
                               find_request("repeated", {{"presets", repeated}}, 2), wait_for(1), wait_for(2)},
                              pipelined);
  ASSERT_TRUE(run.reply("repeated").contains("ok")) << run.reply("repeated").dump();
  // The driver's output lines are compared by position, not by clock. Optional values keep a line
  // that never appeared apart from one found at index 0.
  std::optional<size_t> reply_line, long_search_end;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    const DriverJson& line = run.lines[i];
    // Replies carry an id and events a channel, so a default stands in where the key is missing.
    // The channel is tested before the event is read, because only event lines have one. Anything
    // but progress on channel 1 counts as the end of the long search, whether it succeeded or not.
    if (line.value("id", DriverJson()) == "repeated") reply_line = i;
    if (line.value("channel", 0) == 1 && line["event"]["type"] != "progress") long_search_end = i;
  }
  ASSERT_TRUE(reply_line && long_search_end);
  EXPECT_LT(*reply_line, *long_search_end) << "the id came after a 600-page search had ended";

  const DriverJson done = last_event(run, 2);
  ASSERT_EQ(done["type"], "done") << done.dump();
  // One mark per page shows that the 20,000 copies were merged; otherwise the same address would
  // be reported again for further copies.
  ASSERT_EQ(done["result"].size(), 600u);
  for (const DriverJson& mark : done["result"]) EXPECT_EQ(mark["text"], "alice@example.com");
}

TEST(RedactionJobs, FindStopsAtTheMarkLimitAndSaysSo) {
  const fs::path dir = fresh_test_dir("redact_jobs_limit");
  // 11 pages of 40 lines of 50 letters: one mark per letter passes 20,000 on
  // the eleventh page.
  std::vector<std::vector<std::string>> pages(11, std::vector<std::string>(40, std::string(50, 'x')));
  const fs::path pdf = write_fixture(dir / "in.pdf", make_text_pdf(pages));
  // The invalid pattern is refused in its reply and starts no job, so there is no wait on channel
  // 2. The query of two spaces is accepted and needs one, since its empty result arrives as an
  // event.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               find_request("find", {{"pattern", "\\S"}}, 1), wait_for(1),
                               find_request("bad", {{"pattern", "(unclosed"}}, 2),
                               find_request("blank", {{"text", "  "}}, 3), wait_for(3)});
  const DriverJson done = last_event(run, 1);
  ASSERT_EQ(done["type"], "done");
  EXPECT_EQ(done["truncated"], true);
  // Ten pages give exactly 20,000 marks and the eleventh brings 22,000. The page that passes the
  // limit is kept whole, not cut at 20,000, and the result is flagged as truncated even though
  // this was the last page.
  EXPECT_EQ(done["result"].size(), 22000u);
  EXPECT_EQ(run.channel_events(1).size(), 11u) << "ten progress events, none for the last page";
  EXPECT_EQ(run.reply("bad")["err"]["code"], "INVALID_PATTERN");
  EXPECT_TRUE(run.channel_events(2).empty());
  EXPECT_EQ(last_event(run, 3).dump(), DriverJson({{"type", "done"}, {"result", DriverJson::array()}, {"truncated", false}}).dump());
}

// F1 claims every glyph is 0 wide: the scrubber places all of "WWWW" at the
// text origin (x 100) and keeps it under a mark from 110 to 130, while PDFium
// still reads a character there.
std::string wrong_widths_pdf(int pages) {
  // The second entry is a placeholder for the page tree, whose list of kids is known only after
  // the loop. It must exist from the start, because object numbers are taken from the size of the
  // list.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  // Code 87 is the letter W, so the single zero in /Widths covers the whole string. A viewer still
  // draws the outlines at full size, about 38 points wide for each W at 40 points.
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 87 /LastChar 87 /Widths [0] >>";
  for (int i = 0; i < pages; ++i) {
    // The next object number is the size plus one, and every page adds three objects: page,
    // content and font. The pages are therefore 3, 6 and 9, with content 4, 7 and 10 and fonts 5,
    // 8 and 11.
    const size_t page_number = objects.size() + 1;
    kids += std::to_string(page_number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                      std::to_string(page_number + 2) + " 0 R >> >> /Contents " + std::to_string(page_number + 1) +
                      " 0 R >>");
    objects.push_back(stream_object("", "BT /F1 40 Tf 100 100 Td (WWWW) Tj ET"));
    objects.push_back(font);
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return pdf_from_objects(objects);
}

TEST(RedactionJobs, PagesStillShowingTextUnderAMarkBecomeImages) {
  const fs::path dir = fresh_test_dir("redact_jobs_forced");
  const fs::path pdf = write_fixture(dir / "in.pdf", wrong_widths_pdf(3));
  // Measured from the bottom of the 792-point page this is y 82 to 142 and x 110 to 130. It
  // crosses the first W as drawn, but leaves out the origin at x 100 where the false widths put
  // every glyph.
  const DriverJson area = {{"x", 110}, {"y", 650}, {"w", 20}, {"h", 60}};
  const DriverJson marks = {{{"page", 0}, {"rects", {area}}}, {{"page", 1}, {"rects", {area}}}, {{"page", 2}, {"rects", {area}}}};
  const fs::path out = dir / "out.pdf";
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               apply_request("apply", marks, {{"rasterize", {2, 7}}, {"rasterDpi", 50}}, 1), wait_for(1),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  const DriverJson done = last_event(run, 1);
  ASSERT_EQ(done["type"], "done") << done.dump();
  EXPECT_EQ(done["result"]["rasterized"], DriverJson({0, 1, 2}));
  // Forced names the pages that became images only because text still showed under a mark. Page 2
  // was to be rasterised anyway, so it appears in the first list and not in this one.
  EXPECT_EQ(done["result"]["forced"], DriverJson({0, 1}));

  const auto images = run_tool("pdfimages -list " + shell_quote(out));
  // One JPEG per page at 72 dpi (50 is raised to the minimum): 612 x 792.
  for (const char* page : {"   1     0 image     612   792  rgb     3   8  jpeg", "   2     1 image     612   792",
                           "   3     2 image     612   792"}) {
    EXPECT_NE(images.output.find(page), std::string::npos) << page << "\n" << images.output;
  }
  const auto text = run_tool("pdftotext " + shell_quote(out) + " -");
  // Nothing is left to extract, not even the letters beside the mark, because the image replaces
  // the text of the whole page.
  EXPECT_EQ(text.output.find("W"), std::string::npos) << text.output;
}

// Two lines of polytonic Greek 16 points apart in 20-point DejaVu Sans,
// embedded the way the program embeds fonts: "ἀλλὰ καὶ" above "θεὸς ἦν",
// "θεὸς" under "ἀλλὰ". The font's ascent and descent span 23 points, so
// the search's mark of "θεὸς" covers almost a third of the box that ascent
// and descent give each glyph of "ἀλλὰ", though it ends below their
// outlines (and below the middle of every character of the line PDFium
// reads).
std::string close_greek_lines_pdf() {
  auto objects = load_for_rewrite(shared_bytes(pdf_from_objects({
                                      "<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
                                      "<< /Length 0 >>\nstream\n\nendstream",
                                  })),
                                  std::nullopt);
  // The function returns a value, so gtest's ASSERT macros cannot be used in it. These checks
  // record a failure but do not stop the code that follows.
  EXPECT_TRUE(objects);
  const SharedFont font = load_font_file(kDejaVuSans, 0);
  EXPECT_TRUE(font);
  // The font is embedded with just the characters it is given, so the string must hold every
  // character of both lines, the space included.
  const std::u32string characters = decode_utf8("ἀλλὰ καὶ θεὸς ἦν");
  auto id = embed_type0_font(*objects, *font, CharacterSet(characters.begin(), characters.end()));
  EXPECT_TRUE(id);
  QPDF& qpdf = objects->qpdf();
  QPDFObjectHandle page = qpdf.getAllPages().at(0);
  // The page was written without resources, so an empty font dictionary has to be put in place
  // before /F1 can be added to it.
  page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
  page.getKey("/Resources").getKey("/Font").replaceKey("/F1", qpdf.getObject(static_cast<int>(id->number), id->generation));
  // The text is written as hex strings of glyph codes for the embedded font, not as characters. Td
  // counts from the start of the current line, so 0 -16 puts the second baseline at 104, right
  // below the first at 120 and again at x 40.
  const std::string content = "BT /F1 20 Tf 40 120 Td " + glyph_hex_string(*font, "ἀλλὰ καὶ") + " Tj 0 -16 Td " +
                              glyph_hex_string(*font, "θεὸς ἦν") + " Tj ET";
  page.replaceKey("/Contents", qpdf.newStream(content));
  auto saved = save_after_rewrite(*objects);
  EXPECT_TRUE(saved);
  return bytes_text(*saved);
}

}  // namespace

// The mark comes from the program's own search and not from numbers typed here, so the height that
// the search gives a mark is tested together with the rule that decides which glyphs lie under it.
TEST(RedactionJobs, GlyphsAreJudgedByTheirOwnOutlinesNotTheFontsReach) {
  const fs::path dir = fresh_test_dir("redact_jobs_close_lines");
  const fs::path pdf = write_fixture(dir / "in.pdf", close_greek_lines_pdf());
  const auto found = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                 find_request("find", {{"text", "θεὸς"}}, 1), wait_for(1)});
  const DriverJson marks = last_event(found, 1)["result"];
  ASSERT_EQ(marks.size(), 1u) << marks.dump();

  const fs::path out = dir / "out.pdf";
  const auto applied = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                   apply_request("apply", marks, DriverJson::object(), 2), wait_for(2),
                                   request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  const DriverJson done = last_event(applied, 2);
  ASSERT_EQ(done["type"], "done") << done.dump();
  EXPECT_EQ(done["result"]["stats"]["glyphs"], 4) << "the four letters of the marked word, no more";
  // The check for text left under a mark must also leave the upper line alone. If it counted those
  // letters, the page would become an image and the kept words below could not be extracted.
  EXPECT_EQ(done["result"]["forced"], DriverJson::array());
  const auto text = run_tool("pdftotext " + shell_quote(out) + " -");
  ASSERT_EQ(text.exit_code, 0) << text.output;
  for (const char* kept : {"ἀλλὰ", "καὶ", "ἦν"}) EXPECT_NE(text.output.find(kept), std::string::npos) << kept << "\n" << text.output;
  EXPECT_EQ(text.output.find("θεὸς"), std::string::npos) << text.output;
}

namespace {

// Text drawn three million points beyond its page's box: the search marks
// it where it is drawn, and analysis and apply accept every mark the search
// returned (they used to refuse the whole list as "expected a rectangle
// within 1000000 points", so the visible words stayed too). The text goes
// wherever it is drawn, and the cover boxes stay within the numbers of an
// ordinary file.
TEST(RedactionJobs, MarksOfTextFarBeyondThePageAreAcceptedAndItsTextGoes) {
  const fs::path dir = fresh_test_dir("redact_jobs_far_text");
  // Each line has its own BT and ET, so every Td starts from the page origin and the y values are
  // absolute. Seen from the top of the page, the far baselines lie at -2,999,208 and 3,000,792.
  const std::string content = "BT /F1 12 Tf 72 700 Td (Visible secret here) Tj ET\n"
                              "BT /F1 12 Tf 72 3000000 Td (Far secret above) Tj ET\n"
                              "BT /F1 12 Tf 72 -3000000 Td (Far secret below) Tj ET";
  const fs::path pdf = write_fixture(dir / "in.pdf", pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      stream_object("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  const auto found = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                 find_request("find", {{"text", "secret"}}, 1), wait_for(1)});
  const DriverJson marks = last_event(found, 1)["result"];
  ASSERT_EQ(marks.size(), 3u) << marks.dump();
  // The marks are sorted by their top edge, so the test does not depend on the order in which the
  // search returns them. At three million a float steps by a quarter of a point, and the limits of
  // two million leave ample room for that.
  std::vector<float> tops;
  for (const DriverJson& mark : marks) tops.push_back(mark["rects"][0]["y"].get<float>());
  std::sort(tops.begin(), tops.end());
  EXPECT_LT(tops.front(), -2'000'000.0f);
  EXPECT_GT(tops.back(), 2'000'000.0f);

  const fs::path out = dir / "out.pdf";
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               request("analyse", "pdf_redact_analyze", {{"doc", 1}, {"marks", marks}}),
                               apply_request("apply", marks, {{"overlayText", "Withheld"}}, 2), wait_for(2),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  // An empty list means that analysis accepted all three marks and found no page that needs more
  // than scrubbing.
  EXPECT_EQ(run.reply("analyse")["ok"], DriverJson::array()) << run.reply("analyse").dump();
  const DriverJson done = last_event(run, 2);
  ASSERT_EQ(done["type"], "done") << done.dump();
  EXPECT_EQ(done["result"]["rasterized"], DriverJson::array());
  // Six letters of "secret" on each of three lines make 18; a smaller number would mean that a far
  // line was skipped.
  EXPECT_EQ(done["result"]["stats"]["glyphs"], 18);

  // qpdf ends with 0 only when it has neither errors nor warnings, so a cover box written with a
  // number that it objects to would show up here.
  EXPECT_EQ(run_tool("qpdf --check " + shell_quote(out)).exit_code, 0);
  const std::string qdf = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(out) + " -").output;
  EXPECT_EQ(qdf.find("secret"), std::string::npos);
  // The words next to the far marks are looked for in the objects, because they lie outside the
  // page. Of the extracted text only the line on the page is expected.
  for (const char* kept : {"Visible", "here", "above", "below"}) EXPECT_NE(qdf.find(kept), std::string::npos) << kept;
  const std::string text = run_tool("pdftotext " + shell_quote(out) + " -").output;
  EXPECT_NE(text.find("Visible"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

TEST(RedactionJobs, RasterisingManyPagesAtHighResolutionStaysBounded) {
  const fs::path dir = fresh_test_dir("redact_jobs_memory");
  std::vector<std::vector<std::string>> pages(20, std::vector<std::string>{"Quarterly figures", "Confidential"});
  const fs::path pdf = write_fixture(dir / "in.pdf", make_text_pdf(pages));
  DriverJson marks = DriverJson::array();
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < 20; ++i) {
    marks.push_back({{"page", i}, {"rects", {{{"x", 50}, {"y", 50}, {"w", 100}, {"h", 20}}}}});
    all.push_back(i);
  }
  // At 600 dpi a Letter page is 5100 x 6600 pixels, about 128 MiB at four bytes each. Two such
  // bitmaps would fit below the limit checked at the end but twenty would not, so pages have to be
  // finished and released as the job goes on.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               apply_request("apply", marks, {{"rasterize", all}, {"rasterDpi", 600}}, 1), wait_for(1)});
  const DriverJson done = last_event(run, 1);
  ASSERT_EQ(done["type"], "done") << done.dump();
  EXPECT_EQ(done["result"]["rasterized"].size(), 20u);
  // RUSAGE_CHILDREN covers only children that have ended and been waited for, so the driver must
  // have exited by now. The value is the maximum over all of them and not a sum, so a larger child
  // of an earlier test in the same process would count too.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  // ru_maxrss is in KiB: the largest child of this test process, the driver.
  EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "peak KiB";
}

TEST(RedactionJobs, CancelAndLateEditsLeaveTheDocumentAsItWas) {
  const fs::path dir = fresh_test_dir("redact_jobs_cancel");
  std::vector<std::vector<std::string>> pages(300, std::vector<std::string>{"Secret line"});
  const fs::path pdf = write_fixture(dir / "in.pdf", make_text_pdf(pages));
  DriverJson marks = DriverJson::array();
  for (uint32_t i = 0; i < 300; ++i) marks.push_back({{"page", i}, {"rects", {{{"x", 0}, {"y", 0}, {"w", 300}, {"h", 200}}}}});
  // The cancel names job 1, the first job of this run, and stands before the wait: after it there
  // would be nothing left to cancel. The 300 pages give the job enough work to be still running
  // when the cancel arrives.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               apply_request("apply", marks, DriverJson::object(), 1),
                               request("cancel", "pdf_job_cancel", {{"job", 1}}), wait_for(1),
                               request("bad-fill", "pdf_redact_apply_start",
                                       {{"doc", 1}, {"marks", marks}, {"options", {{"fill", "#12345"}}}, {"onEvent", channel_arg(2)}}),
                               apply_request("empty", DriverJson::array(), DriverJson::object(), 3), wait_for(3),
                               request("undo", "pdf_undo", {{"doc", 1}})});
  EXPECT_EQ(last_event(run, 1)["type"], "cancelled");
  // The colour has five digits and is refused in the reply, before a job exists, so channel 2
  // stays silent. An empty list of marks is accepted at first and fails later, as the single event
  // on channel 3.
  EXPECT_EQ(run.reply("bad-fill")["err"]["code"], "INVALID_COLOR");
  EXPECT_TRUE(run.channel_events(2).empty());
  EXPECT_EQ(run.channel_events(3).size(), 1u);
  EXPECT_EQ(last_event(run, 3).dump(), DriverJson({{"type", "failed"}, {"code", "NO_MARKS"}}).dump());
  // Neither job changed the document or left a history entry.
  const DriverJson& state = run.reply("undo")["ok"];
  // Undo with nothing to undo still answers ok and reports the state, which makes it a way to read
  // the revision. It is still 1, so the cancelled job left no partial edit behind.
  EXPECT_EQ(state["revision"], 1);
  EXPECT_EQ(state["canUndo"], false);
  EXPECT_EQ(state["dirty"], false);
}

TEST(RedactionJobs, AnalysisNamesWhatScrubbingCannotDoExactly) {
  const fs::path dir = fresh_test_dir("redact_jobs_analyze");
  // The font has an encoding but no descendant font, so there are no widths from which glyph
  // positions could be worked out.
  const std::string cmap_font = "<< /Type /Font /Subtype /Type0 /Encoding /90ms-RKSJ-H >>";
  const std::string jbig2 = stream_object(
      "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
      "garbage");
  // Page 0: unmeasurable text and an undecodable image; page 1: plain
  // Helvetica; page 2: a content stream that does not decode.
  const std::string doc = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 7 0 R >> /XObject << /Im 9 0 R >> >> /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 8 0 R >> >> /Contents 10 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 11 0 R >>",
      stream_object("", "BT /F1 10 Tf 100 100 Td (ABCD) Tj ET q 50 0 0 50 10 10 cm /Im Do Q"),
      cmap_font,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      jbig2,
      stream_object("", "BT /F1 10 Tf 100 100 Td (ABCD) Tj ET"),
      stream_object("/Filter /FlateDecode", "not flate data at all"),
  });
  const fs::path pdf = write_fixture(dir / "in.pdf", doc);
  // The rectangle equals the page box of 300 x 200, so everything on a page is under its mark and
  // the answer depends on the content alone.
  const DriverJson everything = {{"x", 0}, {"y", 0}, {"w", 300}, {"h", 200}};
  const DriverJson marks = {{{"page", 0}, {"rects", {everything}}}, {{"page", 1}, {"rects", {everything}}},
                            {{"page", 2}, {"rects", {everything}}}, {{"page", 0}, {"rects", {everything}}}};
  // The refused cases differ in kind: a rectangle of zero width counts as no mark at all, and page
  // 3 is one past the last of the pages 0 to 2.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               request("analyze", "pdf_redact_analyze", {{"doc", 1}, {"marks", marks}}),
                               request("none", "pdf_redact_analyze",
                                       {{"doc", 1}, {"marks", {{{"page", 1}, {"rects", {{{"x", 1}, {"y", 1}, {"w", 0}, {"h", 5}}}}}}}}),
                               request("range", "pdf_redact_analyze", {{"doc", 1}, {"marks", {{{"page", 3}, {"rects", {everything}}}}}}),
                               request("rects", "pdf_redact_rects", {{"doc", 1}, {"page", 1}, {"ranges", {{0, 2}, {3, 3}}}}),
                               request("bad-range", "pdf_redact_rects", {{"doc", 1}, {"page", 1}, {"ranges", {{0, 1, 2}}}})});
  // Page 0 is marked twice but listed once, with both of its reasons, and page 1 is missing
  // because its text can be measured. A page without problems is left out rather than listed with
  // no reasons.
  EXPECT_EQ(run.reply("analyze")["ok"].dump(),
            DriverJson({{{"page", 0}, {"reasons", {"text", "image"}}}, {{"page", 2}, {"reasons", {"content"}}}}).dump());
  EXPECT_EQ(run.reply("none")["err"]["code"], "NO_MARKS");
  EXPECT_EQ(run.reply("range")["err"]["code"], "PAGE_OUT_OF_RANGE");
  ASSERT_TRUE(run.reply("rects").contains("ok")) << run.reply("rects").dump();
  // Letters 0 and 1 share one rectangle and the range from 3 to 3 is empty, so two ranges give a
  // single box.
  EXPECT_EQ(run.reply("rects")["ok"].size(), 1u);
  // A range of three numbers does not fit the argument's shape. The error is then a plain string
  // and not an object with a code, as it is for the requests refused above.
  EXPECT_TRUE(run.reply("bad-range")["err"].is_string());
}

// A text field whose one widget lies under a mark, and a page thumbnail.
TEST(RedactionJobs, RemovedWidgetsTakeTheirFieldValueAndThumbnailsGo) {
  const fs::path dir = fresh_test_dir("redact_jobs_widget");
  // The value and the default value sit on field 6, not on widget 7, which is its only kid. Taking
  // the widget off the page would therefore leave both texts in the file unless the field is dealt
  // with too.
  const std::string doc = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [7 0 R] /Thumb 5 0 R >>",
      stream_object("", "0 0 1 1 re f"),
      stream_object("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "THUMBPIX"),
      "<< /FT /Tx /T (name) /V (SECRETVALUE) /DV (SECRETDEFAULT) /Kids [7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Rect [50 50 150 80] /Parent 6 0 R >>",
  });
  const fs::path pdf = write_fixture(dir / "in.pdf", doc);
  const fs::path out = dir / "out.pdf";
  // Measured from the bottom, the mark spans x 40 to 160 and y 40 to 90, so it encloses the widget
  // at 50 50 150 80 completely.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               apply_request("apply", {{{"page", 0}, {"rects", {{{"x", 40}, {"y", 110}, {"w", 120}, {"h", 50}}}}}},
                                             DriverJson::object(), 1),
                               wait_for(1), request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  ASSERT_EQ(last_event(run, 1)["type"], "done") << last_event(run, 1).dump();
  EXPECT_EQ(last_event(run, 1)["result"]["annotations"], 1);
  const auto qdf = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(out) + " " + shell_quote(dir / "qdf.pdf"));
  ASSERT_EQ(qdf.exit_code, 0) << qdf.output;
  const std::string objects = file_text(dir / "qdf.pdf");
  // The thumbnail is not under the mark, yet it has to go, since it pictures the page as it was
  // before the redaction.
  for (const char* gone : {"SECRETVALUE", "SECRETDEFAULT", "/Widget", "/Thumb", "THUMBPIX"}) {
    EXPECT_EQ(objects.find(gone), std::string::npos) << gone;
  }
}

// A tagged page: "SECRET" in marked content 1 and "FORMWORD" in marked
// content 0 of a form, both under marks, with structure elements whose
// alternate, replacement, expansion and title texts repeat them; a link
// over "SECRET" tagged through an object reference; the words before and
// after, and their elements, stay.
std::string tagged_pdf() {
  // The parent tree links content to elements: key 0 lists the page's elements by MCID, key 1
  // those of the form, and key 2 leads straight to the link's element. MCID 0 occurs twice, as
  // "Alpha" on the page and as "FORMWORD" in form 11, and only the /Stm entry tells them apart;
  // confusing the two would strip the texts of the wrong element. The /K entries also differ on
  // purpose of coverage: number, array, marked-content reference and object reference.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm1 11 0 R >> >> /Contents 4 0 R /StructParents 0 /Annots [12 0 R] >>",
      stream_object("", "/P << /MCID 0 >> BDC BT /F1 24 Tf 20 100 Td (Alpha) Tj ET EMC "
                        "/Span << /MCID 1 /ActualText (SECRETACTUAL) >> BDC BT /F1 24 Tf 100 100 Td (SECRET) Tj ET EMC "
                        "/P << /MCID 2 >> BDC BT /F1 24 Tf 220 100 Td (Omega) Tj ET EMC "
                        "q 1 0 0 1 100 40 cm /Fm1 Do Q"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /StructTreeRoot /K 7 0 R /ParentTree 13 0 R >>",
      "<< /Type /StructElem /S /Document /P 6 0 R /K [8 0 R 9 0 R 10 0 R 14 0 R 15 0 R] >>",
      "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 /Alt (Alpha kept) >>",
      "<< /Type /StructElem /S /Span /P 7 0 R /Pg 3 0 R /K 1 /Alt (SECRETALT) /ActualText (SECRETTEXT) "
      "/E (SECRETEXPANSION) /T (SECRETTITLE) >>",
      "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K [2] /ActualText (Omega kept) >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 150 30] /Resources << /Font << /F1 5 0 R >> >> "
                    "/StructParents 1",
                    "/Span << /MCID 0 >> BDC BT /F1 12 Tf 0 10 Td (FORMWORD) Tj ET EMC"),
      "<< /Type /Annot /Subtype /Link /Rect [100 95 190 120] /StructParent 2 /Border [0 0 0] >>",
      "<< /Nums [0 [8 0 R 9 0 R 10 0 R] 1 [15 0 R] 2 14 0 R] >>",
      "<< /Type /StructElem /S /Link /P 7 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 12 0 R >> /Alt (LINKSECRET) >>",
      "<< /Type /StructElem /S /Span /P 7 0 R /Pg 3 0 R /K << /Type /MCR /Stm 11 0 R /MCID 0 >> /Alt (FORMSECRET) >>",
  });
}

TEST(RedactionJobs, TaggedTextLosesItsAlternateTextsWithItsContent) {
  const fs::path dir = fresh_test_dir("redact_jobs_tagged");
  const fs::path pdf = write_fixture(dir / "in.pdf", tagged_pdf());
  const fs::path out = dir / "out.pdf";
  // "SECRET" spans 100..197 at 24 points, "FORMWORD" 100..173 at 12.
  const DriverJson marks = {{{"page", 0},
                             {"rects", {{{"x", 98}, {"y", 75}, {"w", 102}, {"h", 35}},
                                        {{"x", 98}, {"y", 135}, {"w", 82}, {"h", 20}}}}}};
  // Measured from the bottom of the 200-point page, the rectangles span y 90 to 125 and 45 to 65.
  // They hold the baselines at 100 and at 50, the latter being 10 inside a form that is shifted up
  // by 40. "Alpha" ends near x 81 and "Omega" starts at 220, so both stay clear.
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               apply_request("apply", marks, DriverJson::object(), 1), wait_for(1),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  const DriverJson done = last_event(run, 1);
  ASSERT_EQ(done["type"], "done") << done.dump();
  const DriverJson& result = done["result"];
  // The 14 glyphs are the six letters of "SECRET" and the eight of "FORMWORD". The other counters
  // are compared as well, so a change that touches more than these letters fails here.
  EXPECT_EQ(result["stats"].dump(),
            DriverJson({{"glyphs", 14}, {"textOps", 0}, {"imagesPainted", 0}, {"imagesRemoved", 0}, {"paths", 0}}).dump());
  EXPECT_EQ(result["annotations"], 1);
  EXPECT_EQ(result["rasterized"], DriverJson::array());
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();

  const auto text = run_tool("pdftotext " + shell_quote(out) + " -");
  ASSERT_EQ(text.exit_code, 0) << text.output;
  const auto qdf = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(out) + " " + shell_quote(dir / "qdf.pdf"));
  ASSERT_EQ(qdf.exit_code, 0) << qdf.output;
  const std::string objects = file_text(dir / "qdf.pdf");
  // "SECRET" is part of every planted text, from SECRETACTUAL in the page's stream to LINKSECRET
  // and FORMSECRET in the tree, so one search covers them all.
  for (const char* word : {"SECRET", "FORMWORD"}) {
    EXPECT_EQ(text.output.find(word), std::string::npos) << word << " in\n" << text.output;
    EXPECT_EQ(objects.find(word), std::string::npos) << word;
  }
  for (const char* kept : {"Alpha", "Omega"}) EXPECT_NE(text.output.find(kept), std::string::npos) << kept;
  // The content that stays must keep its number: the element of "Omega" still points at MCID 2,
  // and renumbering after the removal would break that link.
  for (const char* kept : {"(Alpha kept)", "(Omega kept)", "/StructTreeRoot", "/MCID 2"}) {
    EXPECT_NE(objects.find(kept), std::string::npos) << kept;
  }

  // Rasterised, the page keeps no text: no element of it keeps its texts,
  // and the tree no longer holds on to the form it drew.
  const fs::path raster_out = dir / "raster.pdf";
  const auto rasterised = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                                      apply_request("apply", marks, {{"rasterize", {0}}, {"rasterDpi", 72}}, 1), wait_for(1),
                                      request("save", "pdf_save_as", {{"doc", 1}, {"path", raster_out.string()}})});
  ASSERT_EQ(last_event(rasterised, 1)["result"]["rasterized"], DriverJson({0})) << last_event(rasterised, 1).dump();
  const auto raster_qdf =
      run_tool("qpdf --qdf --object-streams=disable " + shell_quote(raster_out) + " " + shell_quote(dir / "raster-qdf.pdf"));
  ASSERT_EQ(raster_qdf.exit_code, 0) << raster_qdf.output;
  const std::string raster_objects = file_text(dir / "raster-qdf.pdf");
  // The form's words could come back through the tree, because element 15 refers to the form by
  // /Stm. qpdf writes the objects that are still referenced, so a reference left there would carry
  // FORMWORD into this output even though the page no longer draws the form.
  for (const char* gone : {"SECRET", "FORMWORD", "Alpha kept", "Omega kept"}) {
    EXPECT_EQ(raster_objects.find(gone), std::string::npos) << gone;
  }
}

}  // namespace
