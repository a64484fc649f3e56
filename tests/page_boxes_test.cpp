// Resizing and cropping pages through the headless driver: the boxes read
// back with qpdf from saved files, the placement of resized content from
// renders.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"

namespace fs = std::filesystem;

namespace {

// Red, green, blue and alpha. Renders are compared with these values exactly, so sampled pixels
// have to lie clear of edges, where black and white may blend.
const std::array<uint8_t, 4> kBlack = {0, 0, 0, 255};
const std::array<uint8_t, 4> kWhite = {255, 255, 255, 255};

using Box = std::vector<double>;

// The id may be a string or a number. Documents are numbered from 1 in the order they are opened,
// and the tests count on that when they fill in "doc".
DriverJson open_request(const DriverJson& id, const fs::path& file) {
  return request(id, "pdf_open", {{"path", file.string()}});
}

// Saves the document as it stands at this place in the request list, so a save has to come before
// any undo that would take back the state under test.
DriverJson save_request(const DriverJson& id, int doc, const fs::path& path) {
  return request(id, "pdf_save_as", {{"doc", doc}, {"path", path.string()}});
}

// A Letter page filled black, so that renders show where its content went.
FixturePage black_letter_page(int rotate = 0) {
  FixturePage page;
  page.rotate = rotate;
  // The fill covers the page in its own, unturned coordinates. White in a later render therefore
  // marks area that lies outside the old page.
  page.extra_content = "0 0 0 rg 0 0 612 792 re f";
  return page;
}

// The size check guards the indexing below, since a page without the box yields an empty list.
// ASSERT_EQ leaves only this helper, not the calling test, and needs the helper to return void.
// The tolerance of 0.01 absorbs rounding of the numbers in the saved file.
void expect_box(const Box& actual, const Box& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), 4u) << what;
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 0.01) << what << " [" << i << "]";
}

}  // namespace

TEST(PageBoxes, ResizeFitsTheContentIntoTheNewSizeCentred) {
  const fs::path dir = fresh_test_dir("resize-letter");
  const fs::path letter = write_fixture(dir / "letter.pdf", make_pdf({black_letter_page(), black_letter_page(90)}));
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The render stands after the first resize, so it shows page 0 at its new size. Its bytes are
  // read back from the output folder under the request's id, as render.bin.
  const auto run = run_driver(
      {open_request("open", letter),
       request("a4", "pdf_pages_resize", {{"doc", 1}, {"pages", {0}}, {"width", 595.28}, {"height", 841.89}}),
       request("render", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}}),
       request("turned", "pdf_pages_resize", {{"doc", 1}, {"pages", {1}}, {"width", 842}, {"height", 595}}),
       save_request("save", 1, dir / "resized.pdf")},
      {.bytes_dir = out});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("a4")["ok"]["undoLabel"], "resize_pages");
  EXPECT_EQ(run.reply("turned")["ok"]["pageSizes"][1], DriverJson::parse("[842.0,595.0]"));

  const auto pages = inspect_pages(dir / "resized.pdf");
  ASSERT_EQ(pages.size(), 2u);
  expect_box(pages[0].media_box, {0, 0, 595.28, 841.89}, "A4 MediaBox");
  expect_box(pages[0].crop_box, {0, 0, 595.28, 841.89}, "A4 CropBox");
  // The requested size is the size as shown. With /Rotate 90 the sides swap in the page's own
  // coordinates: 842 x 595 asked for becomes a MediaBox of 595 x 842, and the rotation stays.
  expect_box(pages[1].media_box, {0, 0, 595, 842}, "turned page");
  EXPECT_EQ(pages[1].rotate, 90);

  // Scale 595.28 / 612: the width is filled, and 35.76 points stay free
  // above and below.
  const auto page = parse_rgba_reply(read_file_bytes(out / "render.bin"));
  ASSERT_TRUE(page);
  // At scale 1 a point is a pixel, and the fractions are rounded: 595.28 to 595 and 841.89 to 842.
  ASSERT_EQ(page->width, 595u);
  ASSERT_EQ(page->height, 842u);
  // The samples lie two or three pixels on either side of the expected edges, at about 35.8 from
  // the top and 806.1 further down. They fail if the content is stretched to fill the height or
  // pushed to one end.
  EXPECT_EQ(page->at(297, 33), kWhite);
  EXPECT_EQ(page->at(297, 38), kBlack);
  EXPECT_EQ(page->at(1, 420), kBlack);
  EXPECT_EQ(page->at(593, 420), kBlack);
  EXPECT_EQ(page->at(297, 804), kBlack);
  EXPECT_EQ(page->at(297, 809), kWhite);
}

TEST(PageBoxes, CropNarrowsTheCropBoxAsThePageIsShown) {
  const fs::path dir = fresh_test_dir("crop-cases");
  const fs::path letter = write_fixture(dir / "letter.pdf", make_pdf({black_letter_page()}));
  const fs::path turned = write_fixture(dir / "turned.pdf", make_pdf({black_letter_page(90)}));
  // Margins are given as the page is shown, while the expected box is in the page's own
  // coordinates. At /Rotate 90 the shown top is the left side and the shown left is the bottom:
  // top 50 moves the left edge to 50, and bottom 7 moves the right edge to 612 - 7 = 605.
  struct Case {
    fs::path file;
    DriverJson margins;
    Box crop_box;
  };
  // A list starts with top and then right, and sides left out count as 0. Unknown keys are
  // ignored, and -0.0 passes as zero although negative margins are refused. The second case leaves
  // 612 - 297 - 297 = 18 points, which is still accepted.
  const std::vector<Case> cases = {
      {letter, DriverJson::parse("[10, 20]"), {0, 0, 592, 782}},  // top 10, right 20
      {letter, DriverJson::parse(R"({"left": 297, "right": 297, "other": 1})"), {297, 0, 315, 792}},  // 18 left
      {letter, DriverJson::parse(R"({"top": -0.0})"), {0, 0, 612, 792}},
      {turned, DriverJson::parse(R"({"top": 50})"), {50, 0, 612, 792}},
      {turned, DriverJson::parse(R"({"left": 5, "bottom": 7})"), {0, 5, 605, 792}},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case opens its file anew and so works on a document of its own; crops of the same file
    // do not add up.
    const int doc = static_cast<int>(i) + 1;
    requests.push_back(open_request("open-" + std::to_string(i), cases[i].file));
    requests.push_back(request(i, "pdf_pages_crop", {{"doc", doc}, {"pages", {0}}, {"margins", cases[i].margins}}));
    requests.push_back(save_request("save-" + std::to_string(i), doc, dir / (std::to_string(i) + ".pdf")));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(run.reply(i)["ok"]["undoLabel"], "crop_pages") << i << run.reply(i).dump();
    const auto pages = inspect_pages(dir / (std::to_string(i) + ".pdf"));
    expect_box(pages.at(0).crop_box, cases[i].crop_box, "case " + std::to_string(i));
    // Cropping only narrows what is shown; the MediaBox has to stay whole.
    expect_box(pages.at(0).media_box, {0, 0, 612, 792}, "media box of case " + std::to_string(i));
  }
}

TEST(PageBoxes, RefusedSizesAndMarginsLeaveThePagesAsTheyWere) {
  const fs::path dir = fresh_test_dir("boxes-refusals");
  FixturePage wide = black_letter_page();
  // The extra width lets one set of margins fit this page and not the other: 297.5 + 297 leaves
  // 405.5 points of 1000 but only 17.5 of 612.
  wide.width = 1000;
  const fs::path file = write_fixture(dir / "two.pdf", make_pdf({wide, black_letter_page()}));
  struct Case {
    std::string cmd;
    DriverJson args;
    std::string code;
    bool after_change;  // refused after a page was changed: restored all the same
  };
  // Two cases have two faults each and fix the order of the checks: page 2 does not exist and its
  // size is too small, yet the page is reported; the empty page list is reported before the
  // negative margin. The last two leave 17.5 and 17 points, just under the 18 that the crop test
  // accepts.
  const std::vector<Case> cases = {
      {"pdf_pages_resize", {{"pages", {0}}, {"width", 35.9}, {"height", 100}}, "INVALID_PAGE_SIZE", false},
      {"pdf_pages_resize", {{"pages", {0}}, {"width", 100}, {"height", 14400.1}}, "INVALID_PAGE_SIZE", false},
      {"pdf_pages_resize", {{"pages", {2}}, {"width", 1}, {"height", 1}}, "PAGE_OUT_OF_RANGE", false},
      {"pdf_pages_crop", {{"pages", {0}}, {"margins", {{"left", -0.1}}}}, "INVALID_MARGINS", false},
      {"pdf_pages_crop", {{"pages", DriverJson::array()}, {"margins", {{"left", -1}}}}, "NO_PAGES", false},
      {"pdf_pages_crop", {{"pages", {1, 0}}, {"margins", {{"left", 297.5}, {"right", 297}}}}, "INVALID_MARGINS", true},
      {"pdf_pages_crop", {{"pages", {0}}, {"margins", {{"top", 400}, {"bottom", 375}}}}, "INVALID_MARGINS", true},
  };
  std::vector<DriverJson> requests = {open_request("open", file)};
  for (size_t i = 0; i < cases.size(); ++i) {
    DriverJson args = cases[i].args;
    args["doc"] = 1;
    requests.push_back(request(i, cases[i].cmd, args));
    // The state is asked after each refusal, so a change left behind is reported at the case that
    // caused it.
    requests.push_back(request("state-" + std::to_string(i), "pdf_state", {{"doc", 1}}));
  }
  requests.push_back(save_request("save", 1, dir / "after.pdf"));
  // Five margins fail while the arguments are read, before the command itself runs, so the error
  // is a plain string and not an object with a code.
  requests.push_back(request("bad-margins", "pdf_pages_crop", {{"doc", 1}, {"pages", {0}}, {"margins", {1, 2, 3, 4, 5}}}));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  // The revision at opening is the yardstick for each case: a refusal must neither raise it nor
  // leave an undo step, even when a page had been changed and was put back.
  const int revision = run.reply("open")["ok"]["revision"];
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.reply(i)["err"]["code"], cases[i].code) << i << run.reply(i).dump();
    const auto& state = run.reply("state-" + std::to_string(i))["ok"];
    EXPECT_EQ(state["revision"], revision) << i << (cases[i].after_change ? " (restored)" : "");
    EXPECT_EQ(state["canUndo"], false) << i;
  }
  const auto pages = inspect_pages(dir / "after.pdf");
  ASSERT_EQ(pages.size(), 2u);
  // The fixture pages have no CropBox. An undone crop must not leave one behind, not even one
  // equal to the MediaBox.
  for (const auto& page : pages) EXPECT_TRUE(page.crop_box.empty());
  expect_box(pages[0].media_box, {0, 0, 1000, 792}, "wide page");
  EXPECT_TRUE(run.reply("bad-margins").contains("err"));
  EXPECT_TRUE(run.reply("bad-margins")["err"].is_string());  // the shell's own argument text
}

TEST(PageBoxes, CropAndResizeStartFromTheBoxesAPageInherits) {
  const fs::path dir = fresh_test_dir("boxes-inherited");
  // The root passes MediaBox and CropBox down. Page 0 has neither of its
  // own; page 1 has its own MediaBox, smaller than the inherited CropBox, so
  // it shows [50 50 300 300]; page 2 inherits both and has no content at all
  // (PDFium cannot transform it, and needs not: it shows nothing).
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 /MediaBox [0 0 400 500] /CropBox [50 50 350 450] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R >>",
      "<< /Length 25 >>\nstream\n0 0 0 rg 0 0 400 500 re f\nendstream",
      "<< /Type /Page /Parent 2 0 R >>",
  });
  const fs::path file = write_fixture(dir / "inherited.pdf", pdf);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The file is opened twice, as documents 1 and 2, so the resize starts from the inherited boxes
  // and not from the cropped ones.
  const auto run = run_driver(
      {open_request("open-crop", file),
       request("crop", "pdf_pages_crop", {{"doc", 1}, {"pages", {0, 1, 2}}, {"margins", {{"top", 10}, {"left", 5}}}}),
       save_request("save-crop", 1, dir / "cropped.pdf"), open_request("open-resize", file),
       request("resize", "pdf_pages_resize", {{"doc", 2}, {"pages", {0, 1, 2}}, {"width", 200}, {"height", 100}}),
       request("render", "pdf_render", {{"doc", 2}, {"page", 0}, {"scale", 1}}),
       save_request("save-resize", 2, dir / "resized.pdf")},
      {.bytes_dir = out});
  ASSERT_EQ(run.exit_code, 0);
  // The shown size comes from the part of the CropBox inside the MediaBox: 350 - 50 by 450 - 50
  // for pages 0 and 2, and 300 - 50 by 300 - 50 for page 1.
  EXPECT_EQ(run.reply("open-crop")["ok"]["pageSizes"], DriverJson::parse("[[300.0,400.0],[250.0,250.0],[300.0,400.0]]"));
  ASSERT_TRUE(run.reply("crop").contains("ok")) << run.reply("crop").dump();
  EXPECT_EQ(run.reply("crop")["ok"]["pageSizes"], DriverJson::parse("[[295.0,390.0],[245.0,240.0],[295.0,390.0]]"));
  const auto cropped = inspect_pages(dir / "cropped.pdf");
  ASSERT_EQ(cropped.size(), 3u);
  expect_box(cropped[0].crop_box, {55, 50, 350, 440}, "page 0 CropBox");
  expect_box(cropped[0].media_box, {0, 0, 400, 500}, "page 0 keeps the inherited MediaBox");
  // The margins count from the shown box [50 50 300 300]: left 50 + 5 and top 300 - 10. Counted
  // from the inherited CropBox, the top would come out at 440, outside the page.
  expect_box(cropped[1].crop_box, {55, 50, 300, 290}, "page 1 CropBox");
  expect_box(cropped[1].media_box, {0, 0, 300, 300}, "page 1 MediaBox");
  expect_box(cropped[2].crop_box, {55, 50, 350, 440}, "page 2 CropBox");

  ASSERT_TRUE(run.reply("resize").contains("ok")) << run.reply("resize").dump();
  EXPECT_EQ(run.reply("resize")["ok"]["pageSizes"], DriverJson::parse("[[200.0,100.0],[200.0,100.0],[200.0,100.0]]"));
  const auto resized = inspect_pages(dir / "resized.pdf");
  ASSERT_EQ(resized.size(), 3u);
  // Both boxes are written anew from the origin, so the old offset of 50 is gone, and the page
  // without content is resized like the others.
  for (const auto& page : resized) {
    expect_box(page.media_box, {0, 0, 200, 100}, "resized MediaBox");
    expect_box(page.crop_box, {0, 0, 200, 100}, "resized CropBox");
  }
  // The shown 300 x 400 box of page 0 scales by 0.25 into 75 x 100 points,
  // centred: content from x 50 (its left edge, 50 points outside the old
  // box) to x 150, nothing further left.
  const auto page = parse_rgba_reply(read_file_bytes(out / "render.bin"));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->width, 200u);
  ASSERT_EQ(page->height, 100u);
  // The shown box lands at x 62.5 to 137.5, and the fill reaches 12.5 further on each side. The
  // samples at 20 and 180 lie well outside both ranges.
  EXPECT_EQ(page->at(100, 50), kBlack);
  EXPECT_EQ(page->at(20, 50), kWhite);
  EXPECT_EQ(page->at(180, 50), kWhite);
}

TEST(PageBoxes, ResizedPagesTakeTheirAnnotationsAlong) {
  const fs::path dir = fresh_test_dir("resize-annotations");
  // Page 0 (Letter) holds two links and a highlight; page 1 (Letter, turned
  // a quarter) a free-text note whose appearance fills it red. Halving each
  // page scales by 0.5 with no offset.
  const std::string red = "1 0 0 rg 0 0 200 100 re f";
  // References follow the position in this list, counted from 1: 5 to 7 are the annotations of
  // page 0, 8 is the note and 9 its appearance. An object inserted in between shifts the numbers
  // after it.
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Annots [8 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 700 172 720] /Dest [4 0 R /Fit] >>",
      // 6
      "<< /Type /Annot /Subtype /Link /Rect [400 100 500 150] /A << /S /URI /URI (https://example.com) >> >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [100 300 300 320] /QuadPoints [100 320 300 320 100 300 300 300] "
      "/C [1 1 0] >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 700] /DA (/Helv 12 Tf 0 g) /Contents (note) /F 4 "
      "/AP << /N 9 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Length " + std::to_string(red.size()) +
          " >>\nstream\n" + red + "\nendstream",
  });
  const fs::path file = write_fixture(dir / "annotated.pdf", pdf);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The order matters: the first render precedes both resizes, and the save precedes the undos so
  // that the file holds the resized pages. Each resize is an undo step of its own, hence two
  // undos.
  const auto run = run_driver(
      {open_request("open", file),
       request("before", "pdf_render", {{"doc", 1}, {"page", 1}, {"scale", 1}}),
       request("half", "pdf_pages_resize", {{"doc", 1}, {"pages", {0}}, {"width", 306}, {"height", 396}}),
       request("half-turned", "pdf_pages_resize", {{"doc", 1}, {"pages", {1}}, {"width", 396}, {"height", 306}}),
       request("links", "pdf_links", {{"doc", 1}, {"page", 0}}),
       request("annotations", "pdf_annotate_list", {{"doc", 1}}),
       request("render", "pdf_render", {{"doc", 1}, {"page", 1}, {"scale", 1}}),
       save_request("save", 1, dir / "resized.pdf"),
       request("undo", "pdf_undo", {{"doc", 1}}),
       request("undo-again", "pdf_undo", {{"doc", 1}}),
       request("annotations-undone", "pdf_annotate_list", {{"doc", 1}})},
      {.bytes_dir = out});
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("half").contains("ok")) << run.reply("half").dump();
  ASSERT_TRUE(run.reply("half-turned").contains("ok")) << run.reply("half-turned").dump();

  // View space of the 306 x 396 page: the link rectangles halved in place.
  const auto& links = run.reply("links")["ok"];
  ASSERT_EQ(links.size(), 2u) << links.dump();
  // View space counts y from the top: the link's upper edge at 720 lies 792 - 720 = 72 points
  // down, which halves to 36. The second link gives (792 - 150) / 2 = 321.
  EXPECT_EQ(links[0]["rect"], DriverJson::parse(R"({"x":36,"y":36,"w":50,"h":10})"));
  // The destination refers to the page object, so it still leads to page 1, counted from 0, after
  // the resize.
  EXPECT_EQ(links[0]["page"], 1);
  EXPECT_EQ(links[1]["rect"], DriverJson::parse(R"({"x":200,"y":321,"w":50,"h":25})"));

  // The highlight's rectangle and quadrilateral, and the note on the turned
  // page (shown 396 wide): [50 300 150 350] in its box, turned.
  const auto& annotations = run.reply("annotations")["ok"];
  // Links are not in this list, so page 0 contributes only its highlight and the note comes
  // second.
  ASSERT_EQ(annotations.size(), 2u) << annotations.dump();
  EXPECT_EQ(annotations[0]["rect"], DriverJson::parse(R"({"x":50,"y":236,"w":100,"h":10})"));
  EXPECT_EQ(annotations[0]["quads"], DriverJson::parse(R"([{"x":50,"y":236,"w":100,"h":10}])"));
  // On a page turned by 90 the shown x is the page's y and the shown y its x, so [50 300 150 350]
  // appears at x 300, y 50, with width and height swapped.
  EXPECT_EQ(annotations[1]["rect"], DriverJson::parse(R"({"x":300,"y":50,"w":50,"h":100})"));
  const auto before = parse_rgba_reply(read_file_bytes(out / "before.bin"));
  const auto page = parse_rgba_reply(read_file_bytes(out / "render.bin"));
  ASSERT_TRUE(before && page);
  // The middle of the note before the resize, shown at x 600 to 700 and y 100 to 300. Both
  // coordinates halve to the point sampled afterwards.
  EXPECT_EQ(before->at(650, 200), (std::array<uint8_t, 4>{255, 0, 0, 255})) << "the note shows before";
  ASSERT_EQ(page->width, 396u);
  EXPECT_EQ(page->at(325, 100), (std::array<uint8_t, 4>{255, 0, 0, 255})) << "and after, in its new place";
  // Left of the note's new edge at 300, so the appearance has not been stretched beyond its
  // rectangle.
  EXPECT_EQ(page->at(200, 100), kWhite);

  // qpdf exits with 0 only if its check finds neither errors nor warnings.
  EXPECT_EQ(run_qpdf_tool("--check '" + (dir / "resized.pdf").string() + "'").exit_code, 0);
  // The original [100 600 300 700] in view space: undoing has to bring back the annotation's
  // rectangle along with the page's size.
  EXPECT_EQ(run.reply("annotations-undone")["ok"][1]["rect"], DriverJson::parse(R"({"x":600,"y":100,"w":100,"h":200})"));
}
