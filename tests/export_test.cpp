// Export of pages to PNG, JPEG, WebP and text files through the driver, read
// back with independent tools; file naming, events, cancellation and the
// rules of page images and page text.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "files/output_path.h"
#include "pdf/convert/export_paths.h"
#include "pdf/convert/page_export.h"
#include "pdf/render/page_drawing.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/test_engine.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The channel number given here is the one under which channel_events later finds the job's
// events.
DriverJson export_request(const std::string& id, int doc, DriverJson options, const fs::path& path, int channel) {
  return request(id, "pdf_export_start",
                 {{"doc", doc}, {"options", std::move(options)}, {"path", path.string()},
                  {"onEvent", {{"__channel", channel}}}});
}

// Put after an export, so that the requests behind it and the checks on its files come after the
// job's last event.
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

std::vector<std::string> files_in(const fs::path& dir) {
  // Sorted because a directory is listed in no particular order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A channel without events gives a null value, so a comparison fails instead of reading the end of
// an empty list.
DriverJson last_event(const DriverRun& run, int channel) {
  const auto events = run.channel_events(channel);
  return events.empty() ? DriverJson() : events.back();
}

// The words of a text, in order.
std::vector<std::string> words(const std::string& text) {
  // Splits at any white space, so line breaks, runs of spaces and form feeds make no difference to
  // a comparison.
  std::vector<std::string> found;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) found.push_back(word);
  return found;
}

}  // namespace

TEST(Export, ImageKindsWriteNumberedFilesTheToolsAccept) {
  const fs::path dir = fresh_test_dir("export-image-kinds");
  const fs::path pdf = write_fixture(dir / "three.pdf", make_lettered_pdf(3));
  struct Kind {
    std::string kind;
    DriverJson options;
    // Each export has a folder to itself, since two of them write the same "jpg" names and the
    // whole folder is listed afterwards.
    std::string folder;
  };
  // The two JPEG rows lie on either side of the quality at which the colour sampling changes: 90
  // when none is given, and 89.
  const std::vector<Kind> kinds = {
      {"png", {{"kind", "png"}}, "png"},
      {"jpg", {{"kind", "jpg"}}, "jpg90"},
      {"jpg", {{"kind", "jpg"}, {"quality", 89}}, "jpg89"},
      {"webp", {{"kind", "webp"}}, "webp"},
  };
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", pdf.string()}})};
  for (size_t i = 0; i < kinds.size(); ++i) {
    fs::create_directories(dir / kinds[i].folder);
    // The index serves as the channel too, which keeps the events of the four exports apart.
    requests.push_back(export_request("export-" + std::to_string(i), 1, kinds[i].options,
                                      dir / kinds[i].folder / ("a." + kinds[i].kind), static_cast<int>(i)));
    requests.push_back(wait_for(static_cast<int>(i)));
  }
  const auto run = run_driver(requests);

  for (size_t i = 0; i < kinds.size(); ++i) {
    const Kind& kind = kinds[i];
    SCOPED_TRACE(kind.folder);
    ASSERT_TRUE(run.reply("export-" + std::to_string(i)).contains("ok"));
    const auto events = run.channel_events(static_cast<int>(i));
    // Progress from 0 to 3 of 3, the first before any page is done, and then the final event.
    ASSERT_EQ(events.size(), 5u);
    for (uint32_t k = 0; k <= 3; ++k) {
      // Compared as text, so the order of the keys counts as well as their values.
      EXPECT_EQ(events[k].dump(), DriverJson({{"type", "progress"}, {"done", k}, {"total", 3}}).dump());
    }
    const fs::path folder = dir / kind.folder;
    const std::string ext = kind.kind;
    std::vector<std::string> expected_outputs;
    // Numbers have at least two digits, even for a document of three pages.
    for (const char* n : {"01", "02", "03"}) expected_outputs.push_back((folder / ("a-" + std::string(n) + "." + ext)).string());
    EXPECT_EQ(events[4].dump(),
              DriverJson({{"type", "done"}, {"outputs", expected_outputs}, {"state", nullptr}, {"skipped", 0}}).dump());
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"a-01." + ext, "a-02." + ext, "a-03." + ext}));
  }

  const auto png = run_tool("pngcheck -v " + shell_quote(dir / "png" / "a-01.png"));
  EXPECT_EQ(png.exit_code, 0) << png.output;
  // No resolution was asked for, so the default of 150 applies: 612 points / 72 * 150 = 1275
  // pixels, and 792 points give 1650.
  EXPECT_NE(png.output.find("1275 x 1650 image, 32-bit RGB+alpha"), std::string::npos) << png.output;
  // PNG stores its resolution per metre: 150 / 0.0254 is 5905.5, rounded to 5906.
  EXPECT_NE(png.output.find("5906x5906 pixels/meter (150 dpi)"), std::string::npos) << png.output;

  const std::string format = " -format '%wx%h %[jpeg:sampling-factor] %Q %x %U'";
  const auto jpg90 = run_tool("identify" + format + " " + shell_quote(dir / "jpg90" / "a-02.jpg"));
  // At quality 90 the colour channels keep the full resolution, shown as 1x1 for all three.
  EXPECT_EQ(jpg90.output, "1275x1650 1x1,1x1,1x1 90 150 PixelsPerInch");
  const auto jpg89 = run_tool("identify" + format + " " + shell_quote(dir / "jpg89" / "a-02.jpg"));
  // One step lower, the 2x2 of the first channel means that colour is stored at half the width and
  // height.
  EXPECT_EQ(jpg89.output, "1275x1650 2x2,1x1,1x1 89 150 PixelsPerInch");

  const auto webp = run_tool("webpinfo " + shell_quote(dir / "webp" / "a-03.webp"));
  EXPECT_EQ(webp.exit_code, 0) << webp.output;
  // "VP8L" is the lossless form of WebP. No "VP8X" and a single chunk in all mean a plain file
  // without the extended header or metadata.
  EXPECT_NE(webp.output.find("Chunk VP8L"), std::string::npos) << webp.output;
  EXPECT_EQ(webp.output.find("VP8X"), std::string::npos) << webp.output;
  size_t chunks = 0;
  // Each search starts one character after the last find, so every mention of a chunk is counted
  // once.
  for (size_t at = webp.output.find("Chunk "); at != std::string::npos; at = webp.output.find("Chunk ", at + 1)) ++chunks;
  EXPECT_EQ(chunks, 1u) << webp.output;
  EXPECT_NE(webp.output.find("Width: 1275"), std::string::npos) << webp.output;
}

TEST(Export, SelectionNamesFilesAndOrdersOutputs) {
  const fs::path dir = fresh_test_dir("export-selection");
  const fs::path pdf = write_fixture(dir / "doc.pdf", make_lettered_pdf(3));
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "order");
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("one", 1, {{"kind", "png"}, {"pages", {1}}, {"dpi", 36}}, dir / "one" / "a.png", 1),
      wait_for(1),
      export_request("scan", 1, {{"kind", "jpg"}, {"pages", {0}}, {"dpi", 36}}, dir / "scan.jpeg", 2),
      wait_for(2),
      export_request("order", 1, {{"kind", "png"}, {"pages", {2, 0, 2}}, {"dpi", 36}}, dir / "order" / "b.png", 3),
      wait_for(3),
      export_request("out-of-range", 1, {{"kind", "png"}, {"pages", {3}}}, dir / "x.png", 4),
      wait_for(4),
      export_request("no-doc", 9, {{"kind", "png"}}, dir / "y.png", 5),
      wait_for(5),
      export_request("jpeg-kind", 1, {{"kind", "jpeg"}}, dir / "z.jpg", 6),
      export_request("capital-kind", 1, {{"kind", "PNG"}}, dir / "z.png", 7),
      export_request("no-kind", 1, DriverJson::object(), dir / "z.png", 8),
      export_request("bad-quality", 1, {{"kind", "jpg"}, {"quality", 256}}, dir / "z.jpg", 9),
  });
  // A single selected page keeps the path as given, without a number, though it is the document's
  // second page.
  EXPECT_EQ(last_event(run, 1)["outputs"], DriverJson::array({(dir / "one" / "a.png").string()}));
  EXPECT_EQ(files_in(dir / "one"), std::vector<std::string>{"a.png"});
  // The extension ".jpeg" is accepted for the kind "jpg" and stays as it is.
  EXPECT_EQ(last_event(run, 2)["outputs"], DriverJson::array({(dir / "scan.jpeg").string()}));
  // Pages are selected from 0 but numbered from 1 in file names, by their place in the document
  // and not in the selection. For 2, 0, 2 the repeated page is dropped and the order kept: "b-03",
  // then "b-01".
  EXPECT_EQ(last_event(run, 3)["outputs"],
            DriverJson::array({(dir / "order" / "b-03.png").string(), (dir / "order" / "b-01.png").string()}));
  const auto order = run.channel_events(3);
  ASSERT_FALSE(order.empty());
  // The total counts the pages after the repeat is dropped.
  EXPECT_EQ(order.front()["total"], 2);

  // Found before any page: no progress at all.
  const auto out_of_range = run.channel_events(4);
  ASSERT_EQ(out_of_range.size(), 1u);
  EXPECT_EQ(out_of_range[0].dump(), R"({"type":"failed","code":"PAGE_OUT_OF_RANGE"})");
  EXPECT_EQ(last_event(run, 5).dump(), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
  // Argument errors refuse the call itself: no job, no event.
  int channel = 6;
  // The names stand in the order of their channels, 6 to 9, because the channel is counted up
  // along with them.
  for (const char* refused : {"jpeg-kind", "capital-kind", "no-kind", "bad-quality"}) {
    const auto& reply = run.reply(refused);
    EXPECT_TRUE(reply["err"].is_string()) << refused << ": " << reply.dump();
    EXPECT_TRUE(run.channel_events(channel++).empty()) << refused;
  }
}

TEST(Export, CancelledExportLeavesNoFiles) {
  const fs::path dir = fresh_test_dir("export-cancel");
  // Forty pages at 300 dpi keep the export busy long enough for the cancel request to find it
  // running.
  const fs::path pdf = write_fixture(dir / "long.pdf", make_lettered_pdf(40));
  fs::create_directories(dir / "out");
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", 1, {{"kind", "png"}, {"dpi", 300}}, dir / "out" / "a.png", 1),
      request("cancel", "pdf_job_cancel", {{"job", 1}}),
      wait_for(1),
      request("after", "pdf_job_cancel", {{"job", 1}}),
  });
  // The job is addressed as 1, the first one started in this driver run.
  EXPECT_EQ(run.reply("cancel")["ok"], true);
  EXPECT_EQ(last_event(run, 1).dump(), R"({"type":"cancelled"})");
  // Pages finished before the cancel must not stay behind either.
  EXPECT_TRUE(files_in(dir / "out").empty());
  // The job left the registry before its last event.
  EXPECT_EQ(run.reply("after")["ok"], false);
}

TEST(Export, ClosingTheDocumentEndsTheExport) {
  const fs::path dir = fresh_test_dir("export-close");
  const fs::path pdf = write_fixture(dir / "long.pdf", make_lettered_pdf(40));
  fs::create_directories(dir / "out");
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", 1, {{"kind", "jpg"}, {"dpi", 300}}, dir / "out" / "a.jpg", 1),
      request("close", "pdf_close", {{"doc", 1}}),
      wait_for(1),
  });
  // Closing succeeds while the export is running. The export then fails for want of its document,
  // and unlike a cancelled one it may leave files.
  EXPECT_EQ(run.reply("close")["ok"], true);
  EXPECT_EQ(last_event(run, 1).dump(), R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})");
  // The pages written before the close stay, each one whole.
  for (const auto& name : files_in(dir / "out")) EXPECT_EQ(name.front(), 'a') << name;
}

TEST(Export, TextMatchesPdftotextWords) {
  const fs::path dir = fresh_test_dir("export-text");
  // The middle page has no lines, to show how an empty page is joined to its neighbours.
  const fs::path pdf = write_fixture(
      dir / "words.pdf", make_text_pdf({{"The quick brown fox", "jumps over the lazy dog."},
                                        {},
                                        {"Second (page) text: 42 items", "and a last line"}}));
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", pdf.string()}}),
      export_request("export", 1, {{"kind", "txt"}}, dir / "notes.pdf", 1),
      wait_for(1),
  });
  // Only an extension that fits the kind is kept, so ".txt" is added after ".pdf". This also keeps
  // the export from being written over a file named "notes.pdf".
  const fs::path written = dir / "notes.pdf.txt";
  EXPECT_EQ(last_event(run, 1)["outputs"], DriverJson::array({written.string()}));
  const std::string text = read_file_bytes(written);
  const auto reference = run_tool("pdftotext " + shell_quote(pdf) + " -");
  // Only the words are compared, because the two programs differ in how they lay out lines and
  // separate pages.
  EXPECT_EQ(words(text), words(reference.output));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The empty middle page: the first page's line, five empty lines, the
  // third page.
  EXPECT_NE(text.find("dog.\n\n\n\n\n\nSecond"), std::string::npos) << text;
}

TEST(ExportRules, PageTextsJoinWithBlankLines) {
  struct Case {
    std::vector<std::string> pages;
    std::string file;
  };
  // White space at the end of a page is cut, multi-byte characters included, and the page then
  // ends with one line break. Two more go before each later page: "A" has one, the empty page adds
  // two and one, and "B" two before it, six in all. A lone empty page still gives one line break.
  const std::vector<Case> cases = {
      {{"A", "", "B  "}, "A\n\n\n\n\n\nB\n"},
      {{"x\ny"}, "x\ny\n"},
      {{"tail\n \t\xC2\xA0\xE3\x80\x80"}, "tail\n"},
      {{""}, "\n"},
  };
  for (const Case& c : cases) {
    std::string file;
    // The flag marks the first page, the only one with no blank lines put before it.
    for (size_t i = 0; i < c.pages.size(); ++i) append_page_text(file, c.pages[i], i == 0);
    EXPECT_EQ(file, c.file);
  }
}

TEST(ExportRules, OutputPathsAndExtensions) {
  struct Case {
    fs::path path;
    // How many pages are exported: with 1 the path is used unchanged, with more a number is added.
    size_t selected;
    // Counted from 0, so page 4 becomes number 5 in the name.
    uint32_t page;
    // Sets the width of the number: 120 pages make page 6 "007", while 9 pages, or none, still
    // give two digits.
    uint32_t page_count;
    std::string extension;
    fs::path expected;
  };
  // For several pages the extension is replaced by that of the kind, so "scan.jpeg" leads to
  // "scan-01.jpg". A path that ends in a slash has no file name, and "page" takes its place.
  const std::vector<Case> cases = {
      {"/x/a.png", 1, 4, 9, "png", "/x/a.png"},
      {"/x/report.png", 2, 4, 9, "png", "/x/report-05.png"},
      {"/x/report.png", 2, 6, 120, "png", "/x/report-007.png"},
      {"/x/a.png", 100, 99, 100, "png", "/x/a-100.png"},
      {"/x/scan.jpeg", 2, 0, 2, "jpg", "/x/scan-01.jpg"},
      {"/x/", 2, 0, 0, "webp", "/x/page-01.webp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_image_path(c.path, c.selected, c.page, page_number_width(c.page_count), c.extension), c.expected)
        << c.path;
  }
  EXPECT_EQ(ensure_extension("/x/notes.pdf", "txt"), fs::path("/x/notes.pdf.txt"));
  // Extensions are matched without regard to case, and the spelling given is kept.
  EXPECT_EQ(ensure_extension("/x/NOTES.TXT", "txt"), fs::path("/x/NOTES.TXT"));
  EXPECT_EQ(ensure_extension("/x/scan.JPEG", "jpg"), fs::path("/x/scan.JPEG"));
  // A name that is only ".pdf" counts as having no extension, so one is added.
  EXPECT_EQ(ensure_extension("/x/.pdf", "pdf"), fs::path("/x/.pdf.pdf"));
  EXPECT_EQ(ensure_extension("/x/out", "pdf"), fs::path("/x/out.pdf"));
}

TEST(ExportRules, ResolutionQualityAndPixelBound) {
  // Values out of range are brought to the nearest limit instead of refused: 36 to 1200 dpi, and
  // quality 30 to 100.
  EXPECT_EQ(resolve_image_settings(10, 0).dpi, 36u);
  EXPECT_EQ(resolve_image_settings(5000, 255).dpi, 1200u);
  EXPECT_EQ(resolve_image_settings(10, 0).quality, 30);
  EXPECT_EQ(resolve_image_settings(5000, 255).quality, 100);
  EXPECT_EQ(resolve_image_settings(std::nullopt, std::nullopt).dpi, 150u);
  EXPECT_EQ(resolve_image_settings(std::nullopt, std::nullopt).quality, 90);

  // Letter at 1,200 dpi is brought under 100,000,000 pixels.
  const float letter = bounded_export_scale({612, 792}, 1200.0f / 72.0f);
  // At 1,200 dpi the scale is 16.67 and the page 10200 x 13200, about 134.6 million pixels. The
  // square root of 100,000,000 / (612 * 792) gives 14.36 instead.
  EXPECT_NEAR(letter, 14.36, 0.01);
  const PixelSize letter_pixels = page_pixel_size({612, 792}, letter);
  // 8790 x 11376 is 99,995,040 pixels, just under the bound after rounding.
  EXPECT_EQ(letter_pixels.width, 8790);
  EXPECT_EQ(letter_pixels.height, 11376);
  // A long strip at 1,200 dpi: too wide for WebP, refused before encoding.
  const float strip = bounded_export_scale({2000, 200}, 1200.0f / 72.0f);
  // The bound is on the area alone: 2000 * 15.81 still leaves a side of about 31,623 pixels, while
  // WebP allows 16,383.
  EXPECT_NEAR(strip, 15.81, 0.01);
  // Only the sizes are set and there are no pixels, so the encoder has to refuse before it reads
  // any.
  PageImage wide;
  wide.width = 31'623;
  wide.height = 3'162;
  auto webp = encode_page_image(ExportKind::webp, wide, {});
  ASSERT_FALSE(webp);
  EXPECT_EQ(webp.error().code, "RENDER_TOO_LARGE");
  // One more than 65,535, the largest side that JPEG's 16-bit size fields can hold.
  wide.width = 65'536;
  auto jpeg = encode_page_image(ExportKind::jpg, wide, {});
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error().code, "RENDER_TOO_LARGE");
  // NaN page sizes (from a broken document) never reach an integer unclamped.
  EXPECT_EQ(bounded_export_scale({std::nanf(""), 10}, 2.0f), 2.0f);
}

TEST(ExportRules, PageImageSizesFollowTheResolution) {
  const DocumentId doc = open_test_document(make_pdf({FixturePage{612, 792}, FixturePage{595.28f, 841.89f}}));
  struct Case {
    uint32_t page;
    float dpi;
    uint32_t width;
    uint32_t height;
  };
  // Sizes are rounded to whole pixels: 595.28 / 72 * 150 is 1240.2 and gives 1240, 841.89 gives
  // 1753.9 and so 1754.
  const std::vector<Case> cases = {
      {0, 150, 1275, 1650}, {1, 150, 1240, 1754}, {0, 36, 306, 396}};
  for (const Case& c : cases) {
    // Drawing has to happen on the engine, so the lambda takes copies of the document id and the
    // case with it.
    auto image = on_test_engine(
        [doc, c](Engine& engine) { return render_page_rgba(engine, doc, c.page, c.dpi / 72.0f); });
    ASSERT_TRUE(image) << image.error().code;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // Opaque white paper, R, G, B, A.
    EXPECT_EQ(image->pixels[0], 255);
    // The fourth byte is the alpha of the first pixel, so the paper is painted and not left
    // transparent.
    EXPECT_EQ(image->pixels[3], 255);
  }
  // Index 2 is the first one past the end of a document of two pages.
  auto missing = on_test_engine([doc](Engine& engine) { return render_page_rgba(engine, doc, 2, 1.0f); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "PAGE_OUT_OF_RANGE");
}
