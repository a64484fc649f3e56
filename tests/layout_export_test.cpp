// DOCX, Markdown and HTML exports through the driver, read back by the
// tools people open them with: unzip, xmllint, LibreOffice, python-docx,
// pandoc, tidy and html5lib. A check whose tool is not installed is
// skipped with its name.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The document is always 1, as each test opens a single one in its own driver run. The channel
// number ties the export to the wait_for and channel_events calls that use the same number.
DriverJson export_request(const std::string& id, DriverJson options, const fs::path& path, int channel) {
  return request(id, "pdf_export_start",
                 {{"doc", 1}, {"options", std::move(options)}, {"path", path.string()},
                  {"onEvent", {{"__channel", channel}}}});
}

// Goes right after an export on the same channel. The export is a background job, so its reply
// comes before its files are finished.
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// Gives a JSON null when the channel got no events, so a comparison fails with readable text and
// back() is never called on an empty list.
DriverJson last_event(const DriverRun& run, int channel) {
  const auto events = run.channel_events(channel);
  return events.empty() ? DriverJson() : events.back();
}

// The probe is shell text run with its output thrown away; exit code 0 alone counts as installed.
bool has_tool(const std::string& probe) { return run_tool(probe + " >/dev/null 2>&1").exit_code == 0; }

// The Python that has the module: Debian's own first, since a python3
// earlier on the search path (a version manager's) lacks Debian's modules.
// Empty when neither has it.
std::string python_with(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (has_tool(std::string(python) + " -c 'import " + module + "'")) return python;
  }
  return {};
}

// An entry name as an unzip pattern: brackets taken literally.
std::string unzip_pattern(const std::string& name) {
  // Without the backslashes unzip would read "[Content_Types]" as a set of characters that matches
  // a single one, and would not find that part.
  std::string pattern;
  for (char c : name) {
    if (c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The length counts the data alone, not the line break before "endstream": "abc" gives /Length 3.
// It has to match the bytes written, since PDF readers use it to find the end of the data.
std::string stream_object(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An inline RGB image 8 x 4 pixels, its left half red and its right half
// blue, drawn with the matrix given (ASCII hexadecimal data).
std::string red_blue_inline_image(const std::string& matrix) {
  // Each row is four pixels of "FF0000" and four of "0000FF", 48 digits in all, and the four rows
  // are alike. The ">" added below ends the hexadecimal data.
  std::string hex;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) hex += x < 4 ? "FF0000" : "0000FF";
  }
  // The q and Q pair keeps the matrix from moving whatever is drawn after the picture.
  return "q " + matrix + " cm BI /W 8 /H 4 /CS /RGB /BPC 8 /F /AHx ID " + hex + "> EI Q\n";
}

// Three Letter pages in Helvetica:
// 1. a 24 pt title over two 12 pt lines, one holding <script>&";
// 2. a line, a picture drawn mirrored (100 x 50 points) and one 7.9
//    points wide, too narrow to take;
// 3. a 5000 x 2500 grey picture (Flate-compressed) and no text.
std::string layout_fixture() {
  // The second 12 pt line is placed by T*, which moves down by the 18 points set with TL, from 650
  // to 632. Its special characters need no escape in a PDF string, but each export format has to
  // deal with them in its own way.
  const std::string page1 =
      "BT /F1 24 Tf 72 700 Td (Quarterly Report) Tj ET\n"
      "BT /F1 12 Tf 18 TL 72 650 Td (Sales grew in every region this spring.) Tj T* "
      "(The old form said <script>&\" here.) Tj ET\n";
  // The matrix starts at x 272 and runs 100 points to the left, so the picture covers 172 to 272
  // and shows its blue half on the left. The second one covers 400 to 407.9.
  const std::string page2 = "BT /F1 12 Tf 72 700 Td (Second page words) Tj ET\n" +
                            red_blue_inline_image("-100 0 0 50 272 500") +
                            red_blue_inline_image("7.9 0 0 50 400 500");
  const std::string page3 = "q 300 0 0 150 72 300 cm /Im1 Do Q\n";
  // All three pages share these resources, so each can name the font and the large picture even if
  // it uses only one of them.
  const std::string resources = "/Resources << /Font << /F1 3 0 R >> /XObject << /Im1 10 0 R >> >>";
  // Objects are numbered from 1 by their place in this list: the font is 3, the pages are 4, 6 and
  // 8 with their contents right after them, and the picture is 10. Putting an object in between
  // shifts every later number and breaks the references. The grey picture is 12.5 million bytes
  // before compression, one byte per pixel.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 5 0 R >>",
      stream_object("", page1),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 7 0 R >>",
      stream_object("", page2),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents 9 0 R >>",
      stream_object("", page3),
      stream_object("/Type /XObject /Subtype /Image /Width 5000 /Height 2500 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Filter /FlateDecode",
                    deflate_bytes(std::string(size_t{5000} * 2500, '\x80'))),
  });
}

struct PngSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Reads the size from a PNG's header without decoding the pixels. The signature takes 8 bytes and
// the first chunk's length and type 8 more, so the width stands at 16 and the height at 20. Data
// under 24 bytes gives 0 x 0, which fails any comparison with a real size.
PngSize png_size(const std::string& png) {
  // PNG numbers have their highest byte first: 00 00 09 60 is 9 * 256 + 96 = 2400. Each char goes
  // through uint8_t because a signed char would turn bytes from 0x80 up into negative numbers.
  auto be32 = [&](size_t at) {
    return uint32_t{static_cast<uint8_t>(png[at])} << 24 | uint32_t{static_cast<uint8_t>(png[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(png[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(png[at + 3])};
  };
  if (png.size() < 24) return {};
  return {be32(16), be32(20)};
}

}  // namespace

TEST(LayoutExport, DocxOpensInWordProcessors) {
  const fs::path dir = fresh_test_dir("layout-docx");
  const fs::path pdf = write_fixture(dir / "report.pdf", layout_fixture());
  // The export below is given the path without an extension and has to add ".docx" itself; the
  // done event must name the full path.
  const fs::path docx = dir / "report.docx";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", {{"kind", "docx"}}, dir / "report", 1),
      wait_for(1),
  });
  const auto events = run.channel_events(1);
  // The fourth event is the progress after the last page and the fifth the final one. The picture
  // left out as too narrow isn't counted in "skipped", which stays 0.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3].dump(), R"({"type":"progress","done":3,"total":3})");
  EXPECT_EQ(events[4].dump(), DriverJson({{"type", "done"}, {"outputs", {docx.string()}}, {"state", nullptr},
                                          {"skipped", 0}})
                                  .dump());
  ASSERT_TRUE(fs::exists(docx));

  std::vector<std::string> missing;
  // The order matters twice: unzip lists entries as they stand in the archive, and the lint loop
  // below takes the first six as the XML parts. There are two images for three pictures, since the
  // narrow one is left out.
  const std::vector<std::string> parts = {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                          "word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels",
                                          "word/media/image1.png", "word/media/image2.png"};
  if (has_tool("unzip -v")) {
    const auto names = run_tool("unzip -Z1 " + shell_quote(docx));
    std::string expected;
    for (const auto& part : parts) expected += part + "\n";
    // Comparing the whole listing also catches entries that shouldn't be there.
    EXPECT_EQ(names.output, expected);
    // zipinfo's -T prints each entry's date and time as yyyymmdd.hhmmss.
    const auto dated = run_tool("unzip -Z -T " + shell_quote(docx));
    // Every entry must carry 1 January 1980, the earliest date a ZIP entry can hold, so no entry
    // may carry the time of the export. The blanks in the search text make it match the whole
    // column.
    size_t dates = 0;
    for (size_t at = dated.output.find(" 19800101.000000 "); at != std::string::npos;
         at = dated.output.find(" 19800101.000000 ", at + 1)) {
      ++dates;
    }
    EXPECT_EQ(dates, parts.size()) << dated.output;
  } else {
    missing.push_back("unzip");
  }
  // xmllint gets each part through a pipe from unzip, so both tools are needed. The exit code of
  // the pipe is that of xmllint, its last command.
  if (has_tool("xmllint --version") && has_tool("unzip -v")) {
    for (size_t i = 0; i < 6; ++i) {
      const auto lint = run_tool("unzip -p " + shell_quote(docx) + " " + shell_quote(unzip_pattern(parts[i])) +
                                 " | xmllint --noout -");
      EXPECT_EQ(lint.exit_code, 0) << parts[i] << ": " << lint.output;
    }
  } else {
    missing.push_back("xmllint");
  }
  // Prints one "style|text" line per paragraph. The Python code stands in single quotes for the
  // shell, so it may use only double quotes itself.
  if (const std::string python = python_with("docx"); !python.empty()) {
    const auto styles = run_tool(python + " -c 'import sys, docx; d = docx.Document(sys.argv[1]); "
                                 "print(\"\\n\".join(p.style.name + \"|\" + p.text for p in d.paragraphs))' " +
                                 shell_quote(docx));
    EXPECT_EQ(styles.exit_code, 0) << styles.output;
    // The 24 pt line has to come first and carry a real heading style, not just large letters.
    EXPECT_TRUE(styles.output.starts_with("Heading 1|Quarterly Report\n")) << styles.output;
    EXPECT_NE(styles.output.find("The old form said <script>&\" here."), std::string::npos) << styles.output;
  } else {
    missing.push_back("python3-docx");
  }
  // "command -v" only looks the program up, so the probe doesn't start LibreOffice.
  if (has_tool("command -v soffice")) {
    // LibreOffice wants a profile folder of its own; it is slow to start,
    // so this is its one run in the suite.
    const auto converted =
        run_tool("cd " + shell_quote(dir) + " && HOME=" + shell_quote(dir) +
                 " timeout 180 soffice --headless -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                 " --convert-to txt:Text --outdir " + shell_quote(dir / "txt") + " " + shell_quote(docx));
    // LibreOffice names its output after the input file, so report.docx becomes report.txt. The
    // assertion stops the test before the file is read.
    const fs::path text_file = dir / "txt" / "report.txt";
    ASSERT_TRUE(fs::exists(text_file)) << converted.output;
    const std::string text = read_file_bytes(text_file);
    // Covers the title, the body and the second page, so text lost after the first page would
    // show.
    for (const char* expected : {"Quarterly Report", "Sales grew in every region this spring.", "Second page words"}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    }
  } else {
    missing.push_back("soffice");
  }
  // Skipping comes last, so the checks of every installed tool have run by then. A failure already
  // recorded still counts as a failure.
  if (!missing.empty()) {
    std::string names;
    for (const auto& name : missing) names += " " + name;
    GTEST_SKIP() << "not installed:" << names;
  }
}

TEST(LayoutExport, HtmlIsEscapedAndValid) {
  const fs::path dir = fresh_test_dir("layout-html");
  const fs::path pdf = write_fixture(dir / "report.pdf", layout_fixture());
  // The page title is taken from the file name without its extension, so the "&" in the name tests
  // that the title is escaped as well.
  const fs::path html_path = dir / "A & B.html";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", {{"kind", "html"}, {"pages", {0, 1}}}, html_path, 1),
      wait_for(1),
  });
  ASSERT_EQ(last_event(run, 1)["type"], "done") << last_event(run, 1).dump();
  const std::string html = read_file_bytes(html_path);
  EXPECT_NE(html.find("<title>A &amp; B</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Quarterly Report</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("The old form said &lt;script&gt;&amp;&quot; here.</p>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Pictures are written into the page itself as data URLs, so the HTML file needs no folder
  // beside it.
  EXPECT_NE(html.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  // The mirrored picture is 100 x 50 points. At 96 pixels to 72 points that is 133.3 x 66.7, and
  // the fraction is cut off, not rounded, which gives 66.
  EXPECT_NE(html.find("width=\"133\" height=\"66\""), std::string::npos);

  std::vector<std::string> missing;
  if (has_tool("tidy -v")) {
    // tidy exits with 2 on errors (1 on warnings alone).
    const auto tidy = run_tool("tidy -errors -quiet " + shell_quote(html_path));
    EXPECT_LT(tidy.exit_code, 2) << tidy.output;
    EXPECT_EQ(tidy.output.find("Error:"), std::string::npos) << tidy.output;
  } else {
    missing.push_back("tidy");
  }
  // In strict mode html5lib raises an exception at the first parse error, so the exit code already
  // tells; the printed count has to be 0 too.
  if (const std::string python = python_with("html5lib"); !python.empty()) {
    const auto parsed = run_tool(python + " -c 'import sys, html5lib; p = html5lib.HTMLParser(strict=True); "
                                 "p.parse(open(sys.argv[1], \"rb\")); print(len(p.errors))' " +
                                 shell_quote(html_path));
    EXPECT_EQ(parsed.exit_code, 0) << parsed.output;
    EXPECT_EQ(parsed.output, "0\n");
  } else {
    missing.push_back("python3-html5lib");
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing.front();
}

TEST(LayoutExport, MarkdownLinksEveryPictureAndLeavesTheDocumentAlone) {
  const fs::path dir = fresh_test_dir("layout-md");
  const fs::path pdf = write_fixture(dir / "report.pdf", layout_fixture());
  // The blank in the name carries over into the picture folder's name and tests that links to it
  // are encoded.
  const fs::path md = dir / "my notes.md";
  const fs::path plain = dir / "plain.md";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      request("before", "pdf_state", {{"doc", 1}}),
      export_request("export", {{"kind", "md"}}, md, 1),
      wait_for(1),
      export_request("plain", {{"kind", "md"}, {"pages", {0}}}, plain, 2),
      wait_for(2),
      request("after", "pdf_state", {{"doc", 1}}),
  });
  const fs::path folder = dir / "my notes_images";
  // Pictures are listed before the Markdown file that links them.
  EXPECT_EQ(last_event(run, 1)["outputs"],
            DriverJson::array({(folder / "image-001.png").string(), (folder / "image-002.png").string(), md.string()}));
  const std::string text = read_file_bytes(md);
  EXPECT_TRUE(text.starts_with("# Quarterly Report\n\n")) << text;
  // Markdown passes raw HTML through, so "<" and ">" get a backslash. The "&" and the quote stay
  // as they are.
  EXPECT_NE(text.find("The old form said \\<script\\>&\" here."), std::string::npos) << text;
  EXPECT_NE(text.find("\n---\n"), std::string::npos);

  // Every link names an existing file, the blank written %20.
  const std::regex link(R"(!\[\]\(([^)]*)\))");
  size_t links = 0;
  // Each target is resolved against the folder of the Markdown file, so the links have to be
  // relative for the file and its pictures to be moved together.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it, ++links) {
    const std::string target = std::regex_replace((*it)[1].str(), std::regex("%20"), " ");
    EXPECT_TRUE(fs::exists(dir / target)) << target;
  }
  // Two links for three pictures: the narrow one must leave no link behind.
  EXPECT_EQ(links, 2u);

  // The mirrored picture comes out as the page shows it (stored red left,
  // blue right; shown blue left, red right); the narrow one is left out;
  // the large one is drawn at 2400 x 1200.
  const auto mirrored = decode_png(read_file_bytes(folder / "image-001.png"));
  ASSERT_TRUE(mirrored.has_value());
  // The small picture keeps its stored 8 x 4 pixels although it covers 100 x 50 points on the
  // page.
  EXPECT_EQ(mirrored->width, 8u);
  EXPECT_EQ(mirrored->height, 4u);
  // Index 2 is blue and 0 is red, read in the first and the last column. The wide margins allow
  // for small colour shifts from drawing.
  EXPECT_GT(mirrored->at(0, 0)[2], 200);
  EXPECT_LT(mirrored->at(0, 0)[0], 60);
  EXPECT_GT(mirrored->at(7, 0)[0], 200);
  EXPECT_LT(mirrored->at(7, 0)[2], 60);
  // The stored 5000 x 2500 pixels are brought down to 8 per point of the 300 x 150 drawn, with the
  // 2:1 shape kept.
  const PngSize large = png_size(read_file_bytes(folder / "image-002.png"));
  EXPECT_EQ(large.width, 2400u);
  EXPECT_EQ(large.height, 1200u);

  // Without pictures, no folder.
  EXPECT_EQ(last_event(run, 2)["outputs"], DriverJson::array({plain.string()}));
  EXPECT_FALSE(fs::exists(dir / "plain_images"));

  // Reading the pages changed nothing.
  const auto& before = run.reply("before")["ok"];
  const auto& after = run.reply("after")["ok"];
  // An unchanged revision, nothing to undo and no dirty mark together show that the export only
  // read the document.
  EXPECT_EQ(after["revision"], before["revision"]);
  EXPECT_EQ(after["canUndo"], false);
  EXPECT_EQ(after["dirty"], false);

  // The skip returns from the test, so it stands after all the checks that need no pandoc.
  if (!has_tool("pandoc --version")) GTEST_SKIP() << "not installed: pandoc";
  const auto rendered = run_tool("pandoc -f commonmark -t html " + shell_quote(md));
  EXPECT_EQ(rendered.exit_code, 0) << rendered.output;
  // The tag's start and end are searched separately, which leaves room for attributes that pandoc
  // may add to it.
  EXPECT_NE(rendered.output.find("<h1"), std::string::npos) << rendered.output;
  EXPECT_NE(rendered.output.find(">Quarterly Report</h1>"), std::string::npos) << rendered.output;
  // Shows that a Markdown reader takes the backslashes as escapes: the text comes back as
  // characters, not as a script element.
  EXPECT_NE(rendered.output.find("&lt;script&gt;&amp;"), std::string::npos) << rendered.output;
  EXPECT_NE(rendered.output.find("src=\"my%20notes_images/image-001.png\""), std::string::npos)
      << rendered.output;
  EXPECT_NE(rendered.output.find("<hr />"), std::string::npos);
}

TEST(LayoutExport, CancelledOrFailedExportsWriteNothing) {
  const fs::path dir = fresh_test_dir("layout-cancel");
  // Sixty pages give the job enough work that the cancel, sent right after the start, arrives
  // before it is done.
  const fs::path pdf = write_fixture(dir / "long.pdf", make_lettered_pdf(60));
  // The folder is made beforehand, so the last check looks at a folder that exists and can only
  // fail over files left in it.
  fs::create_directories(dir / "out");
  // The cancel names job 1, the first job of this run. Pages count from 0, so 60 is one past the
  // last page, 59. The third export points into a folder that is never created, so it fails on
  // writing.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", {{"kind", "docx"}}, dir / "out" / "a.docx", 1),
      request("cancel", "pdf_job_cancel", {{"job", 1}}),
      wait_for(1),
      export_request("range", {{"kind", "html"}, {"pages", {60}}}, dir / "out" / "b.html", 2),
      wait_for(2),
      export_request("folder", {{"kind", "html"}, {"pages", {0}}}, dir / "missing" / "c.html", 3),
      wait_for(3),
  });
  EXPECT_EQ(last_event(run, 1).dump(), R"({"type":"cancelled"})");
  EXPECT_EQ(last_event(run, 2).dump(), R"({"type":"failed","code":"PAGE_OUT_OF_RANGE"})");
  EXPECT_EQ(last_event(run, 3).dump(), R"({"type":"failed","code":"WRITE_FAILED"})");
  // Stands after all three jobs have ended, and covers partly written files as well as finished
  // ones.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}
