// Stamps through the headless driver: text stamps, watermarks, backgrounds,
// listing, removal and undo. Written files are checked with qpdf, poppler's
// pdftotext and the program's own renders.

#include <gtest/gtest.h>

#include <cstdio>

#include "lib/unicode_text.h"
#include "support/tools.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"

namespace fs = std::filesystem;

namespace {

// Runs whole batches of requests through the driver and judges the stamps by the replies, the
// rendered pixels and what other PDF tools read from the saved file. Each test writes its source
// PDF into a directory of its own, sends one ordered list of requests, and then looks replies up
// by the id given to each request. Requests of a batch act on the same open document, so the open
// comes first, and a list, text or render request shows the state at its place in the batch.
// Renders are read back from "<id>.bin" in the directory passed as bytes_dir.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The document opened first in a run answers to number 1, hence the default. Another number is
// passed only to reach a document that does not exist.
DriverJson text_stamp(const DriverJson& id, DriverJson options, int doc = 1) {
  return request(id, "pdf_stamp_text", {{"doc", doc}, {"options", std::move(options)}});
}

DriverJson watermark(const DriverJson& id, DriverJson options, int doc = 1) {
  return request(id, "pdf_stamp_watermark", {{"doc", doc}, {"options", std::move(options)}});
}

// At scale 1 a page point is one pixel, so the pixel positions in the tests are points counted
// from the top left corner of the displayed page.
DriverJson render(const DriverJson& id, int page, int doc = 1) {
  return request(id, "pdf_render", {{"doc", doc}, {"page", page}, {"scale", 1}});
}

// Pages count from zero and are given out of order on purpose. Numbering follows the sorted
// selection, so page 4 reads "Page 1 of 2" and page 9 "Page 2 of 2"; the total is the number of
// selected pages, not the ten of the document.
const DriverJson kPageNumbers = {{"kind", "pageNumber"},
                                 {"items", {{{"slot", "bottomCenter"}, {"text", "Page {n} of {total}"}}}},
                                 {"pages", {9, 4}}};
// Counting begins at start and is padded to six digits: page 0 gets ABC001000 and page 1 gets
// ABC001001.
const DriverJson kBates = {{"kind", "bates"},
                           {"items", {{{"slot", "bottomRight"}, {"text", "ABC{n}"}}}},
                           {"start", 1000},
                           {"digits", 6},
                           {"pages", {0, 1}}};

// The byte is widened to int before the subtraction, so a value below the expected one gives a
// negative difference and not a wrapped one. The tolerance leaves room for rounding, blending and
// JPEG loss.
bool channel_near(uint8_t value, int expected, int tolerance = 12) { return std::abs(value - expected) <= tolerance; }

// Whether any pixel of the rectangle is clearly darker than the paper.
bool has_ink(const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  // The right and bottom bounds are exclusive and cut to the image, so a rectangle that reaches
  // past the edge is searched only where pixels exist.
  for (uint32_t y = y0; y < y1 && y < image.height; ++y) {
    for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
      // Only red is compared, which is enough for black text on light paper. Faint marks do not
      // count: black at a quarter opacity gives about 191, well above 160.
      if (image.at(x, y)[0] < 160) return true;
    }
  }
  return false;
}

}  // namespace

TEST(StampCommands, PageAndBatesNumbersCountTheSelectedPagesAndAreFoundByReaders) {
  const fs::path dir = fresh_test_dir("stamp-text");
  const fs::path source = write_fixture(dir / "ten.pdf", make_lettered_pdf(10));
  const fs::path saved = dir / "stamped.pdf";
  // The text requests follow both stamps and read the open document, while the save comes last so
  // that the file holds both. The stamped pages do not overlap: 4 and 9 carry page numbers, 0 and
  // 1 Bates numbers.
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               text_stamp("numbers", kPageNumbers),
                               text_stamp("bates", kBates),
                               request("p4", "pdf_page_plain_text", {{"doc", 1}, {"page", 4}}),
                               request("p9", "pdf_page_plain_text", {{"doc", 1}, {"page", 9}}),
                               request("p1", "pdf_page_plain_text", {{"doc", 1}, {"page", 1}}),
                               request("list", "pdf_stamp_list", {{"doc", 1}}),
                               render("render4", 4),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})},
                              {.bytes_dir = dir});
  // A refused request has no "ok" member, so this is settled before the lines below look inside
  // it; the dump shows the error.
  ASSERT_TRUE(run.reply("numbers").contains("ok")) << run.reply("numbers").dump();
  EXPECT_EQ(run.reply("numbers")["ok"]["undoLabel"], "add_page_numbers");
  EXPECT_EQ(run.reply("bates")["ok"]["undoLabel"], "add_bates");
  EXPECT_TRUE(contains(run.reply("p4")["ok"], "Page 1 of 2")) << run.reply("p4").dump();
  EXPECT_TRUE(contains(run.reply("p9")["ok"], "Page 2 of 2")) << run.reply("p9").dump();
  EXPECT_TRUE(contains(run.reply("p1")["ok"], "ABC001001")) << run.reply("p1").dump();
  EXPECT_EQ(run.reply("list")["ok"], DriverJson::parse(R"(["pageNumber","bates"])"));

  // Bottom centre: ink in the last 28 points above the margin, around the middle.
  const auto image = parse_rgba_reply(read_file_bytes(dir / "render4.bin"));
  ASSERT_TRUE(image);
  // The page is 612 by 792, so its middle is x = 306 and the rectangle reaches 46 points to either
  // side. With the default margin of 28 the line has to end near y = 764.
  EXPECT_TRUE(has_ink(*image, 260, 750, 352, 765));
  // The margin itself stays empty over the full width, which catches a line placed too low or
  // measured from the wrong edge.
  EXPECT_FALSE(has_ink(*image, 0, 765, 612, 792));

  // qpdf exits with 0 only when it finds neither errors nor warnings, so a file that is merely
  // repairable fails here too.
  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  const std::string poppler = run_tool("pdftotext " + saved.string() + " -").output;
  // Poppler is a second reader, independent of the program's own text extraction. ABC001000 on
  // page 0 is checked only here.
  for (const char* text : {"Page 1 of 2", "Page 2 of 2", "ABC001000", "ABC001001"}) {
    EXPECT_TRUE(contains(poppler, text)) << text << "\n" << poppler;
  }
}

// Upright for the reader: on a page turned by 90 degrees the header still
// runs along the displayed top edge.
TEST(StampCommands, HeadersFollowTheDisplayedPageOfARotatedPage) {
  const fs::path dir = fresh_test_dir("stamp-rotated");
  // The page has no text of its own, so any ink in the render comes from the header.
  const fs::path source = write_fixture(dir / "rotated.pdf", make_pdf({{.text = "", .rotate = 90}}));
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               text_stamp("header", {{"kind", "header"},
                                                     {"items", {{{"slot", "topLeft"}, {"text", "WWWWWWWWWW"}}}},
                                                     {"size", 20}}),
                               render("render", 0)},
                              {.bytes_dir = dir});
  ASSERT_TRUE(run.reply("header").contains("ok")) << run.reply("header").dump();
  const auto image = parse_rgba_reply(read_file_bytes(dir / "render.bin"));
  ASSERT_TRUE(image);
  // A 612 by 792 page turned by 90 degrees is displayed 792 wide and 612 high. The rectangles
  // below are in that turned frame, so they mean nothing unless the width is right.
  ASSERT_EQ(image->width, 792u);
  // A line of ten wide letters from 28 points in, along the top: ink far to
  // the right along the top band, none further down the left edge.
  EXPECT_TRUE(has_ink(*image, 28, 28, 60, 50));
  // This stretch begins 122 points into the line, so ink here shows that the text runs to the
  // right. Text laid out along the unturned page would run down the side and trip the next check.
  EXPECT_TRUE(has_ink(*image, 150, 28, 200, 50));
  EXPECT_FALSE(has_ink(*image, 0, 60, 60, 612));
}

TEST(StampCommands, TextStampOptionErrorsComeInOrderAndChangeNothing) {
  const fs::path dir = fresh_test_dir("stamp-errors");
  const fs::path source = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  // The outer braces make a list and the inner ones its single record, as items expects a list
  // even for one slot.
  const DriverJson item = {{{"slot", "topLeft"}, {"text", "x"}}};
  // Several requests carry two mistakes, so the reported code also fixes the order of the checks.
  // The state request stands last to show what all the refusals together left behind.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      text_stamp("kind", {{"kind", "watermark"}, {"items", item}, {"color", "nope"}}),
      text_stamp("color", {{"kind", "header"}, {"items", DriverJson::array()}, {"color", "#12345"}}),
      text_stamp("blank", {{"kind", "header"}, {"items", {{{"slot", "topLeft"}, {"text", "  "}}}}}),
      text_stamp("none", {{"kind", "header"}, {"items", item}, {"pages", DriverJson::array()}}),
      text_stamp("range", {{"kind", "header"}, {"items", item}, {"pages", {0, 7}}}),
      text_stamp("missing", {{"kind", "header"}, {"items", item}}, 9),
      watermark("empty", {{"text", "   "}}),
      watermark("no-image", {{"text", "DRAFT"}, {"image", (dir / "absent.png").string()}}),
      request("background", "pdf_stamp_background", {{"doc", 1}, {"color", "#zzzzzz"}}),
      request("remove", "pdf_stamp_remove", {{"doc", 1}, {"kinds", DriverJson::array()}}),
      request("state", "pdf_state", {{"doc", 1}}),
  });
  // The colour "nope" is wrong as well, but the kind is judged first: a watermark is no text
  // stamp.
  EXPECT_EQ(run.error_code("kind"), "INVALID_STAMP");
  // The list of items is empty too, yet the colour is reported, so colours are checked before
  // texts.
  EXPECT_EQ(run.error_code("color"), "INVALID_COLOR");
  EXPECT_EQ(run.error_code("blank"), "EMPTY_TEXT");
  EXPECT_EQ(run.error_code("none"), "NO_PAGES");
  // Five pages are numbered 0 to 4. One bad number refuses the whole request, even though page 0
  // is valid.
  EXPECT_EQ(run.error_code("range"), "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.error_code("missing"), "DOCUMENT_NOT_FOUND");
  EXPECT_EQ(run.error_code("empty"), "EMPTY_WATERMARK");
  // A usable text does not make up for a missing picture: once an image path is given, the file
  // has to be there.
  EXPECT_EQ(run.error_code("no-image"), "FILE_NOT_FOUND");
  EXPECT_EQ(run.error_code("background"), "INVALID_COLOR");
  // An empty list of kinds means every kind, so this code says that the document holds no stamps,
  // not that the list was empty.
  EXPECT_EQ(run.error_code("remove"), "NOTHING_TO_REMOVE");
  // An equal revision and an empty undo history show that no refused request changed the document
  // or left a step behind, not even partway.
  EXPECT_EQ(run.reply("state")["ok"]["revision"], run.reply("open")["ok"]["revision"]);
  EXPECT_FALSE(run.reply("state")["ok"]["canUndo"]);
}

TEST(StampCommands, TranslucentTextWatermarkUsesAGraphicsStateWithItsOpacity) {
  const fs::path dir = fresh_test_dir("stamp-watermark-text");
  const fs::path source = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  const fs::path saved = dir / "marked.pdf";
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               watermark("mark", {{"text", " DRAFT "}, {"opacity", 0.25}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
                               render("render", 0)},
                              {.bytes_dir = dir});
  ASSERT_TRUE(run.reply("mark").contains("ok")) << run.reply("mark").dump();
  EXPECT_EQ(run.reply("mark")["ok"]["undoLabel"], "add_watermark");
  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  // The qdf form writes streams uncompressed, and disabling object streams keeps dictionaries as
  // plain text. Without both, the string searches below could miss what is there.
  const std::string qdf = run_qpdf_tool("--qdf --object-streams=disable " + saved.string() + " -").output;
  // One graphics state per page, each with both opacities.
  size_t states = 0;
  // The search position moves on by one after each hit, or find would return the same place
  // forever. The loop ends when find returns npos.
  for (size_t at = 0; (at = qdf.find("/Type /ExtGState", at)) != std::string::npos; ++at) ++states;
  EXPECT_EQ(states, 2u);
  // qpdf writes 0.25 as ".25".
  EXPECT_TRUE(contains(qdf, "/CA .25")) << qdf.substr(0, 2000);
  EXPECT_TRUE(contains(qdf, "/ca .25"));
  EXPECT_TRUE(contains(qdf, "/QvGS"));
  EXPECT_TRUE(contains(run_tool("pdftotext " + saved.string() + " -").output, "DRAFT"));

  // Black text at a quarter opacity is a light grey near the page centre.
  const auto image = parse_rgba_reply(read_file_bytes(dir / "render.bin"));
  ASSERT_TRUE(image);
  // The darkest pixel is taken because letter edges blend into the paper and are lighter than the
  // strokes. The searched area must hold no page text, as one black letter would pull the value to
  // 0.
  uint8_t darkest = 255;
  for (uint32_t y = 300; y < 500; ++y) {
    for (uint32_t x = 200; x < 420; ++x) darkest = std::min(darkest, image->at(x, y)[0]);
  }
  // Black at opacity 0.25 leaves 255 * 0.75 = 191 of the white paper. With the tolerance of 20,
  // values from 171 to 211 pass.
  EXPECT_TRUE(channel_near(darkest, 191, 20)) << int(darkest);
}

TEST(StampCommands, ImageWatermarksFromJpegAndTranslucentPngDrawCorrectly) {
  const fs::path dir = fresh_test_dir("stamp-watermark-image");
  const fs::path source = write_fixture(dir / "two.pdf", make_pdf({{}, {}}));
  // Both pictures are twice as wide as high, 40 by 20 and 2 by 1, so they cover the same box on
  // their pages: x from 153 to 459 and y from about 320 to 472.
  const fs::path jpeg = write_fixture(dir / "red.jpg", encode_test_jpeg(40, 20, 255, 0, 0));
  // Two pixels: opaque blue on the left, fully transparent on the right.
  const fs::path png = write_fixture(dir / "half.png", encode_test_png({.width = 2,
                                                                        .height = 1,
                                                                        .color_type = 6,
                                                                        .samples = {0, 0, 255, 255, 0, 0, 0, 0}}));
  const fs::path saved = dir / "marked.pdf";
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               watermark("jpeg", {{"image", jpeg.string()}, {"opacity", 0.5}, {"pages", {0}}}),
                               watermark("png", {{"image", png.string()}, {"opacity", 1}, {"pages", {1}}}),
                               render("r0", 0), render("r1", 1),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})},
                              {.bytes_dir = dir});
  ASSERT_TRUE(run.reply("jpeg").contains("ok")) << run.reply("jpeg").dump();
  ASSERT_TRUE(run.reply("png").contains("ok")) << run.reply("png").dump();

  // Half the page width, centred: 306 x 153 points around (306, 396).
  const auto red = parse_rgba_reply(read_file_bytes(dir / "r0.bin"));
  ASSERT_TRUE(red);
  const auto mid = red->at(306, 396);
  // Red at half opacity over white keeps red at 255 and leaves green and blue at 255 * 0.5, about
  // 128.
  EXPECT_TRUE(channel_near(mid[0], 255) && channel_near(mid[1], 128) && channel_near(mid[2], 128))
      << int(mid[0]) << " " << int(mid[1]) << " " << int(mid[2]);
  EXPECT_EQ(red->at(306, 300)[1], 255);  // above the picture

  const auto blue = parse_rgba_reply(read_file_bytes(dir / "r1.bin"));
  ASSERT_TRUE(blue);
  // The two stretched pixels have their centres near x = 230 and x = 382. Sampling at 190 and 420,
  // outside both centres, avoids the middle zone where a smoothing renderer mixes them.
  const auto left = blue->at(190, 396);
  const auto right = blue->at(420, 396);
  EXPECT_TRUE(left[0] < 30 && left[1] < 30 && left[2] > 225) << int(left[0]) << " " << int(left[2]);
  EXPECT_TRUE(right[0] > 240 && right[1] > 240 && right[2] > 240) << int(right[0]);

  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  const std::string qdf = run_qpdf_tool("--qdf --object-streams=disable " + saved.string() + " -").output;
  // The JPEG has to be stored under its own filter, and the transparency of the PNG as a soft mask
  // beside its colours.
  EXPECT_TRUE(contains(qdf, "/DCTDecode"));
  EXPECT_TRUE(contains(qdf, "/SMask"));
}

TEST(StampCommands, BackgroundColoursBlankAreasAndASecondColourReplacesTheFirst) {
  const fs::path dir = fresh_test_dir("stamp-background");
  const fs::path source = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  // The cream render sits between the two colour requests, as a later one would already show blue.
  // The second colour comes without a sign and goes to page 0 only.
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               request("cream", "pdf_stamp_background", {{"doc", 1}, {"color", "#fff8e1"}}),
                               render("r-cream", 0),
                               request("blue", "pdf_stamp_background",
                                       {{"doc", 1}, {"color", "e0f7fa"}, {"pages", {0}}}),
                               render("r-blue", 0), render("r-other", 1),
                               request("text", "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}),
                               request("list", "pdf_stamp_list", {{"doc", 1}})},
                              {.bytes_dir = dir});
  ASSERT_TRUE(run.reply("cream").contains("ok")) << run.reply("cream").dump();
  EXPECT_EQ(run.reply("cream")["ok"]["undoLabel"], "add_background");
  using Pixel = std::array<uint8_t, 4>;
  // A flat fill has no edges to blend, so the match is exact: ff, f8, e1 are 255, 248, 225. The
  // point (500, 700) lies on blank paper, clear of the page's letter.
  EXPECT_EQ(parse_rgba_reply(read_file_bytes(dir / "r-cream.bin"))->at(500, 700), (Pixel{255, 248, 225, 255}));
  EXPECT_EQ(parse_rgba_reply(read_file_bytes(dir / "r-blue.bin"))->at(500, 700), (Pixel{224, 247, 250, 255}));
  // Page 1 was not in the second request and keeps the cream, so replacement works page by page.
  EXPECT_EQ(parse_rgba_reply(read_file_bytes(dir / "r-other.bin"))->at(500, 700), (Pixel{255, 248, 225, 255}));
  EXPECT_TRUE(contains(run.reply("text")["ok"], "A"));
  // Two pages now have different colours, but a kind is listed once for the document.
  EXPECT_EQ(run.reply("list")["ok"], DriverJson::parse(R"(["background"])"));
}

TEST(StampCommands, RemovalEmptiesTheListDropsTheStreamsAndUndoRestoresEachStep) {
  const fs::path dir = fresh_test_dir("stamp-remove");
  const fs::path source = write_fixture(dir / "three.pdf", make_lettered_pdf(3));
  const fs::path removed = dir / "removed.pdf";
  const DriverJson header = {{"kind", "header"}, {"items", {{{"slot", "topRight"}, {"text", "Confidential"}}}}};
  // Seven of these requests change the document: five stamps and two removals. The two refused
  // removals, the lists and the save must add no undo step, or the undo replies further down would
  // be shifted.
  std::vector<DriverJson> requests = {
      request("open", "pdf_open", {{"path", source.string()}}),
      text_stamp("header", header),
      text_stamp("numbers", {{"kind", "pageNumber"}, {"items", {{{"slot", "bottomCenter"}, {"text", "{n}"}}}}}),
      text_stamp("bates", kBates),
      watermark("mark", {{"text", "DRAFT"}, {"behind", true}, {"pages", {2}}}),
      request("background", "pdf_stamp_background", {{"doc", 1}, {"color", "#fff8e1"}}),
      request("list-all", "pdf_stamp_list", {{"doc", 1}}),
      request("remove-mark", "pdf_stamp_remove", {{"doc", 1}, {"kinds", {"watermark", "watermark"}}}),
      request("remove-mark-again", "pdf_stamp_remove", {{"doc", 1}, {"kinds", {"watermark"}}}),
      request("remove-all", "pdf_stamp_remove", {{"doc", 1}, {"kinds", DriverJson::array()}}),
      request("list-none", "pdf_stamp_list", {{"doc", 1}}),
      request("again", "pdf_stamp_remove", {{"doc", 1}, {"kinds", DriverJson::array()}}),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", removed.string()}}),
  };
  // Six undos for seven changes leave just the header, the first stamp. Each list request records
  // the state right after its undo.
  for (int step = 0; step < 6; ++step) {
    requests.push_back(request("undo-" + std::to_string(step), "pdf_undo", {{"doc", 1}}));
    requests.push_back(request("list-" + std::to_string(step), "pdf_stamp_list", {{"doc", 1}}));
  }
  const auto run = run_driver(requests);
  for (const char* id : {"header", "numbers", "bates", "mark", "background"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }
  EXPECT_EQ(run.reply("list-all")["ok"],
            DriverJson::parse(R"(["header","pageNumber","bates","watermark","background"])"));
  // The request names the watermark twice; the repeat is harmless and the removal is still one
  // step.
  EXPECT_EQ(run.reply("remove-mark")["ok"]["undoLabel"], "remove_stamps");
  EXPECT_EQ(run.error_code("remove-mark-again"), "NOTHING_TO_REMOVE");
  EXPECT_EQ(run.reply("list-none")["ok"], DriverJson::array());
  EXPECT_EQ(run.error_code("again"), "NOTHING_TO_REMOVE");

  EXPECT_EQ(run_qpdf_tool("--check " + removed.string()).exit_code, 0);
  const std::string qdf = run_qpdf_tool("--qdf --object-streams=disable " + removed.string() + " -").output;
  // The last string is the tail of the cream fill: 248 / 255 = 0.9725 and 225 / 255 = 0.8824,
  // followed by the operator that sets the fill colour. Finding any of these would mean that stamp
  // content stayed in the file although the list is empty.
  for (const char* gone : {"/QvStamp", "/Artifact", "/QvLayer", "0.9725 0.8824 rg"}) {
    EXPECT_FALSE(contains(qdf, gone)) << gone;
  }
  const std::string text = run_tool("pdftotext " + removed.string() + " -").output;
  EXPECT_FALSE(contains(text, "Confidential")) << text;

  // Step 0 takes back the removal of everything, which returns four kinds but not the watermark,
  // because that was removed earlier. Step 1 brings the watermark back, and steps 2 to 5 take away
  // background, watermark, Bates numbers and page numbers.
  const char* expected[] = {
      R"(["header","pageNumber","bates","background"])",
      R"(["header","pageNumber","bates","watermark","background"])",
      R"(["header","pageNumber","bates","watermark"])",
      R"(["header","pageNumber","bates"])",
      R"(["header","pageNumber"])",
      R"(["header"])",
  };
  for (int step = 0; step < 6; ++step) {
    EXPECT_EQ(run.reply("list-" + std::to_string(step))["ok"], DriverJson::parse(expected[step])) << step;
  }
}

TEST(StampCommands, EncryptedDocumentsStayEncryptedWithTheSamePasswords) {
  const fs::path dir = fresh_test_dir("stamp-encrypted");
  const fs::path source = write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 4));
  const fs::path saved = dir / "stamped.pdf";
  // Only the user password is given, yet the saved file must still open with the owner password,
  // so both have to survive the stamping and the save.
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}, {"password", "user"}}),
                               text_stamp("numbers", {{"kind", "pageNumber"},
                                                      {"items", {{{"slot", "bottomCenter"},
                                                                  {"text", "Page {n} of {total}"}}}}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  ASSERT_TRUE(run.reply("numbers").contains("ok")) << run.reply("numbers").dump();
  EXPECT_TRUE(run.reply("numbers")["ok"]["encrypted"]);
  // For this option an exit code of 0 means that a password is needed; a file without encryption
  // would give another code.
  EXPECT_EQ(run_qpdf_tool("--requires-password " + saved.string()).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--password=user --check " + saved.string()).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--password=owner --check " + saved.string()).exit_code, 0);
  // The wrong password has to fail, or the two checks above would prove nothing about the
  // passwords.
  EXPECT_NE(run_qpdf_tool("--password=wrong --check " + saved.string()).exit_code, 0);
  // Reading the second page's number shows that the added text was encrypted in a way other
  // readers can undo.
  EXPECT_TRUE(contains(run_tool("pdftotext -upw user " + saved.string() + " -").output, "Page 2 of 2"));
}

// A second program run stamps a file the first one saved: both stamps keep
// their own fonts and read back.
TEST(StampCommands, StampsOfTwoProgramRunsBothReadBack) {
  const fs::path dir = fresh_test_dir("stamp-two-runs");
  const fs::path source = write_fixture(dir / "one.pdf", make_lettered_pdf(1));
  const fs::path first = dir / "first.pdf";
  const fs::path second = dir / "second.pdf";
  // Each call is a driver run of its own, so nothing held in memory, such as a name counter,
  // carries over from one stamp to the next.
  auto stamp_and_save = [&](const fs::path& in, const fs::path& out, const std::string& slot, const std::string& text) {
    const auto run = run_driver({request("open", "pdf_open", {{"path", in.string()}}),
                                 text_stamp("stamp", {{"kind", "header"},
                                                      {"items", {{{"slot", slot}, {"text", text}}}}}),
                                 request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
    EXPECT_TRUE(run.reply("save").contains("ok")) << run.reply("stamp").dump();
  };
  // The second call reads the file written by the first, so the order is fixed. Slots and texts
  // differ, so neither stamp can pass for the other in the final search.
  stamp_and_save(source, first, "topCenter", "Kilo 123");
  stamp_and_save(first, second, "bottomCenter", "Zulu xyz");
  const std::string text = run_tool("pdftotext " + second.string() + " -").output;
  EXPECT_TRUE(contains(text, "Kilo 123")) << text;
  EXPECT_TRUE(contains(text, "Zulu xyz")) << text;
}
