// Inserting blank pages and the pages of PDF and image files, through the
// headless driver; results read back from saved files with qpdf and from
// renders.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"

#include "pdf/pages/insert_pages.h"

namespace fs = std::filesystem;

namespace {

DriverJson open_request(const DriverJson& id, const fs::path& file) {
  return request(id, "pdf_open", {{"path", file.string()}});
}

DriverJson insert_request(const DriverJson& id, int doc, uint32_t at, std::vector<fs::path> paths,
                          DriverJson password = nullptr) {
  // An explicit array makes a request without paths send an empty list; left unset, the value
  // would be null. The NO_FILES case depends on this.
  DriverJson list = DriverJson::array();
  for (const auto& path : paths) list.push_back(path.string());
  return request(id, "pdf_pages_insert_files", {{"doc", doc}, {"at", at}, {"paths", list}, {"password", password}});
}

DriverJson save_request(const DriverJson& id, int doc, const fs::path& path) {
  return request(id, "pdf_save_as", {{"doc", doc}, {"path", path.string()}});
}

// 800 x 600 pixels: the top half blue, the bottom half red.
std::string two_colour_png() {
  std::vector<uint8_t> rgb;
  for (uint32_t y = 0; y < 600; ++y) {
    for (uint32_t x = 0; x < 800; ++x) {
      // Rows run from the top, so the first 300 are blue. At three bytes a pixel the buffer comes
      // to 1,440,000 bytes.
      const bool top = y < 300;
      rgb.insert(rgb.end(), {uint8_t(top ? 0 : 255), 0, uint8_t(top ? 255 : 0)});
    }
  }
  return encode_rgb_png(800, 600, rgb);
}

std::string three_page_pdf() {
  std::vector<FixturePage> pages(3);
  pages[0].text = "x";
  pages[1].text = "y";
  pages[2].text = "z";
  return make_pdf(pages);
}

}  // namespace

TEST(PageInsert, BlankPagesWithinTheSizeLimits) {
  const fs::path dir = fresh_test_dir("insert-blank");
  const fs::path file = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  struct Case {
    uint32_t at;
    double width;
    double height;
    std::string code;  // empty: accepted
  };
  // Both limits, 36 and 14400, are themselves allowed; 35.9 and 14400.5 lie just outside. In the
  // last case the index and the width are both wrong, and the index must be the one reported.
  const std::vector<Case> cases = {
      {0, 36, 36, ""},
      {1, 14400, 14400, ""},
      {2, 300, 400, ""},  // at the page count: appended
      {0, 35.9, 100, "INVALID_PAGE_SIZE"},
      {0, 100, 14400.5, "INVALID_PAGE_SIZE"},
      {3, 35.9, 100, "PAGE_OUT_OF_RANGE"},  // the index is checked first
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case opens the file anew, so case i works on document i + 1 and starts from two pages;
    // with a shared document, earlier inserts would change the counts.
    requests.push_back(open_request("open-" + std::to_string(i), file));
    requests.push_back(request(i, "pdf_pages_insert_blank",
                               {{"doc", i + 1}, {"at", cases[i].at}, {"width", cases[i].width}, {"height", cases[i].height}}));
  }
  // The size is too small as well, but a missing document is reported before it.
  requests.push_back(request("missing-doc", "pdf_pages_insert_blank", {{"doc", 99}, {"at", 0}, {"width", 1}, {"height", 1}}));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& reply = run.reply(i);
    if (!cases[i].code.empty()) {
      EXPECT_EQ(reply["err"]["code"], cases[i].code) << i;
      continue;
    }
    ASSERT_TRUE(reply.contains("ok")) << i << reply.dump();
    const auto& state = reply["ok"];
    EXPECT_EQ(state["pageCount"], 3) << i;
    EXPECT_EQ(state["undoLabel"], "insert_blank_page") << i;
    // The new page takes the index "at" itself. The accepted sizes are whole numbers, so they can
    // be compared exactly.
    EXPECT_EQ(state["pageSizes"][cases[i].at][0].get<double>(), cases[i].width) << i;
    EXPECT_EQ(state["pageSizes"][cases[i].at][1].get<double>(), cases[i].height) << i;
  }
  EXPECT_EQ(run.reply("missing-doc")["err"]["code"], "DOCUMENT_NOT_FOUND");
}

TEST(PageInsert, PdfAndImageFilesGoInInOrderAndUndoAsOne) {
  const fs::path dir = fresh_test_dir("insert-files");
  const fs::path two = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  const fs::path three = write_fixture(dir / "three.PDF", three_page_pdf());
  const fs::path image = write_fixture(dir / "picture.png", two_colour_png());
  const fs::path jpeg_file = write_fixture(dir / "photo.jpg", encode_test_jpeg(40, 40, 0, 200, 0));
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The requests share document 1, so their order counts: the three pages go in at 1, 2 and 3 and
  // the picture at 4, which is the page rendered, and save and render must come before the undo.
  // After it the document has two pages again, and 2 appends the JPEG.
  const auto run = run_driver(
      {open_request("open", two), insert_request("insert", 1, 1, {three, image}),
       save_request("save", 1, dir / "inserted.pdf"),
       request("render", "pdf_render", {{"doc", 1}, {"page", 4}, {"scale", 1}}),
       request("undo", "pdf_undo", {{"doc", 1}}), insert_request("jpeg", 1, 2, {jpeg_file}),
       save_request("save-jpeg", 1, dir / "jpeg.pdf")},
      {.bytes_dir = out});
  ASSERT_EQ(run.exit_code, 0);

  const auto& inserted = run.reply("insert")["ok"];
  ASSERT_TRUE(inserted.is_object()) << run.reply("insert").dump();
  EXPECT_EQ(inserted["inserted"], 4);
  EXPECT_EQ(inserted["state"]["pageCount"], 6);
  EXPECT_EQ(inserted["state"]["undoLabel"], "insert_pages");
  EXPECT_EQ(inserted["state"]["pageSizes"][4], DriverJson::parse("[600.0,450.0]"));  // 800 x 600 px x 0.75
  EXPECT_EQ(page_texts(dir / "inserted.pdf"), (std::vector<std::string>{"A", "x", "y", "z", "", "B"}));

  // The picture fills its page the right way up.
  const auto page = parse_rgba_reply(read_file_bytes(out / "render.bin"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->width, 600u);
  ASSERT_EQ(page->height, 450u);
  // The two points lie near opposite corners, so a flipped picture or one short of the edges
  // fails.
  EXPECT_EQ(page->at(2, 2), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(page->at(597, 447), (std::array<uint8_t, 4>{255, 0, 0, 255}));

  const auto& undone = run.reply("undo")["ok"];
  EXPECT_EQ(undone["pageCount"], 2);
  // One undo takes out the pages of both files and leaves no further step.
  EXPECT_EQ(undone["canUndo"], false);

  // A JPEG goes into the PDF as it is stored; a small picture gets the
  // smallest page.
  const auto& with_jpeg = run.reply("jpeg")["ok"];
  // 40 pixels x 0.75 would be 30 points, which is below the minimum of 36.
  EXPECT_EQ(with_jpeg["state"]["pageSizes"][2], DriverJson::parse("[36.0,36.0]"));
  const auto pages = inspect_pages(dir / "jpeg.pdf");
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(pages[2].images.size(), 1u);
  EXPECT_EQ(pages[2].images[0].filter, "/DCTDecode");
  // The stream data equals the file byte for byte, so the JPEG was not encoded again.
  EXPECT_EQ(pages[2].images[0].data, read_file_bytes(jpeg_file));
}

TEST(PageInsert, AFailingFileInsertsNothing) {
  const fs::path dir = fresh_test_dir("insert-failures");
  const fs::path two = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  const fs::path three = write_fixture(dir / "three.pdf", three_page_pdf());
  const fs::path image = write_fixture(dir / "small.png", encode_rgb_png(2, 2, std::vector<uint8_t>(12, 90)));
  const fs::path locked = write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(3), "pw", "owner", 4));
  const fs::path notes = write_fixture(dir / "notes.txt", "text");

  struct Case {
    uint32_t at;
    std::vector<fs::path> paths;
    DriverJson password;
    std::string code;
  };
  // All cases run on the same document, so a page left behind by one failure would show in the
  // state at the end. The missing file stands between two good ones. With index 3 and no paths the
  // index is reported first. A file that is no PDF is tried as an image, hence the code for
  // notes.txt.
  const std::vector<Case> cases = {
      {0, {three, dir / "missing.pdf", image}, nullptr, "FILE_NOT_FOUND"},
      {0, {}, nullptr, "NO_FILES"},
      {3, {}, nullptr, "PAGE_OUT_OF_RANGE"},
      {0, {three, notes}, nullptr, "UNSUPPORTED_IMAGE"},
      {1, {image, locked}, nullptr, "PASSWORD_REQUIRED"},  // after the image page went in
      {1, {image, locked}, "wrong", "PASSWORD_INCORRECT"},
  };
  std::vector<DriverJson> requests = {open_request("open", two)};
  for (size_t i = 0; i < cases.size(); ++i) {
    requests.push_back(insert_request(i, 1, cases[i].at, cases[i].paths, cases[i].password));
  }
  // Asked for after the failures and before the insert that succeeds, which would change it.
  requests.push_back(request("state", "pdf_state", {{"doc", 1}}));
  requests.push_back(insert_request("unlocked", 1, 2, {locked}, "pw"));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.reply(i)["err"]["code"], cases[i].code) << i << run.reply(i).dump();
  }
  const auto& state = run.reply("state")["ok"];
  EXPECT_EQ(state["pageCount"], 2);
  EXPECT_EQ(state["canUndo"], false);
  EXPECT_EQ(run.reply("unlocked")["ok"]["inserted"], 3);
}

TEST(PageInsert, ImagePagesKeepTheLongerSideWithinBounds) {
  struct Case {
    uint32_t width;
    uint32_t height;
    float page_width;
    float page_height;
  };
  // A pixel counts 0.75 points, then the longer side is limited to 1440 and each side to at least
  // 36. 3000 x 2000 gives 2250 x 1500, scaled by 0.64 to 1440 x 960. 10000 x 20 gives 7500 x 15,
  // scaled to 1440 x 2.88; the short side is raised to 36, so the proportions are not kept there.
  const std::vector<Case> cases = {
      {3000, 2000, 1440, 960}, {1920, 1080, 1440, 810}, {1000, 3000, 480, 1440},
      {800, 600, 600, 450},    {40, 40, 36, 36},        {10000, 20, 1440, 36},
  };
  for (const auto& c : cases) {
    const ImagePageSize size = image_page_size(c.width, c.height);
    EXPECT_FLOAT_EQ(size.width, c.page_width) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(size.height, c.page_height) << c.width << "x" << c.height;
  }
}
