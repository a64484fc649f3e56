// Drawing added over a page's own content, by every route that adds it, on a
// page whose content restores two graphics states it never saved and then
// halves the matrix, as some producers write. Poppler stops drawing at the
// first unmatched "Q" (so the additions vanished) and PDFium ignores it (so
// the additions came out at half size). Each route's saved file is drawn by
// the program (PDFium) and by poppler (pdftoppm), and the invisible text
// layer is read back by both.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "pdf/ocr/text_layer.h"
#include "pdf/rewrite/object_document.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/object_documents.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The own content: "Body" near the middle of the left edge, two "Q"s too
// many, then a matrix that halves everything drawn after it.
const std::string kUnbalancedContent = "BT /F1 24 Tf 72 400 Td (Body) Tj ET\nQ Q 0.5 0 0 0.5 0 0 cm\n";

// One Letter page with that content and a form field whose appearance fills
// [72 560 172 610] red (for flattening).
std::string unbalanced_page_pdf() {
  // The appearance is 100 by 50, the same as the widget's /Rect, so it is drawn at its natural
  // size and fills the field completely.
  const std::string appearance = "1 0 0 rg 0 0 100 50 re f";
  // Objects are numbered by their place in this list: the widget is fourth, so it is "4 0 R".
  // Inserting an entry shifts all that follow and breaks the references. Both stream lengths are
  // computed, so the content strings can be edited freely.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
      "/Annots [4 0 R] /Contents 6 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 560 172 610] /P 3 0 R /F 4 /AP << /N 5 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Length " + std::to_string(appearance.size()) +
          " >>\nstream\n" + appearance + "\nendstream",
      "<< /Length " + std::to_string(kUnbalancedContent.size()) + " >>\nstream\n" + kUnbalancedContent + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// The colours the routes draw in. Each has to stand out from white paper and from the others.
enum class Ink { dark, red, green, blue };

// Sorts a pixel by wide margins, not exact values, because the two renderers smooth edges and
// convert colours differently. White passes none of the tests, since each needs at least two
// channels to be low. Alpha is not looked at.
bool shows(Ink ink, const std::array<uint8_t, 4>& p) {
  switch (ink) {
    case Ink::dark: return p[0] < 120 && p[1] < 120 && p[2] < 120;
    case Ink::red: return p[0] > 180 && p[1] < 90 && p[2] < 90;
    case Ink::green: return p[0] < 90 && p[1] > 180 && p[2] < 90;
    case Ink::blue: return p[0] < 90 && p[1] < 90 && p[2] > 180;
  }
  // Reached only for a value outside the enum, which then matches no pixel.
  return false;
}

// A view-space area (points; one pixel a point at 72 dpi) where ink of one
// kind must show.
struct Expected {
  std::string what;
  // Measured from the top left with y going down; x1 and y1 are just outside the area.
  uint32_t x0, y0, x1, y1;
  Ink ink;
};

// One pixel of the right ink is enough, since text covers only a small part of its area. The loops
// also stop at the edge of the image, so a render that is too small gives false and no read
// outside it.
bool area_shows(const RgbaImage& image, const Expected& e) {
  for (uint32_t y = e.y0; y < e.y1 && y < image.height; ++y) {
    for (uint32_t x = e.x0; x < e.x1 && x < image.width; ++x) {
      if (shows(e.ink, image.at(x, y))) return true;
    }
  }
  return false;
}

// One way of adding drawing to the page, and where the result must show in the saved file.
struct Route {
  // Also names the output files, with spaces turned into hyphens.
  std::string name;
  // The requests changing document 1 (the fixture, open) before it is saved.
  std::function<std::vector<DriverJson>(const fs::path& dir)> change;
  Expected expected;
};

// Every change applies to the first document opened, so the id is filled in here and not in each
// route.
DriverJson on_doc(DriverJson args) {
  args["doc"] = 1;
  return args;
}

// The id "change" is what the test looks up to see whether the route was accepted.
std::vector<DriverJson> one(const std::string& cmd, DriverJson args) {
  return {request("change", cmd, on_doc(std::move(args)))};
}

std::vector<Route> routes() {
  // The inner lambda copies `options`, because it is called long after this one has returned.
  auto text_stamp = [](DriverJson options) {
    return [options](const fs::path&) { return one("pdf_stamp_text", {{"options", options}}); };
  };
  auto watermark = [](DriverJson options) {
    return [options](const fs::path&) { return one("pdf_stamp_watermark", {{"options", options}}); };
  };
  // The picture is written only when a route runs, into that test's directory, and its path is
  // what the request needs.
  auto blue_jpeg = [](const fs::path& dir) {
    return write_fixture(dir / "blue.jpg", encode_test_jpeg(40, 20, 0, 0, 255));
  };
  const DriverJson red = "#ff0000";
  // The areas are chosen so that drawing halved towards the bottom left corner misses them. The
  // added image should span x 400 to 500 and y 600 to 650; at half size it would land at x 200 to
  // 250 and y 696 to 721, outside its area of 410 to 490 by 610 to 640.
  return {
      {"header",
       text_stamp({{"kind", "header"}, {"items", {{{"slot", "topLeft"}, {"text", "HEADER"}}}}, {"size", 20}}),
       {"header", 28, 28, 110, 52, Ink::dark}},
      {"page number",
       text_stamp(
           {{"kind", "pageNumber"}, {"items", {{{"slot", "bottomCenter"}, {"text", "Page {n}"}}}}, {"size", 20}}),
       {"page number", 250, 740, 362, 766, Ink::dark}},
      {"bates",
       text_stamp(
           {{"kind", "bates"}, {"items", {{{"slot", "bottomRight"}, {"text", "QV{n}"}}}}, {"digits", 6}, {"size", 20}}),
       {"Bates number", 470, 740, 586, 766, Ink::dark}},
      {"text watermark",
       watermark({{"text", "DRAFT"}, {"size", 72}, {"color", red}, {"opacity", 1}}),
       {"watermark", 200, 360, 412, 430, Ink::red}},
      {"image watermark",
       [=](const fs::path& dir) {
         // The area surrounds the middle of the page, (306, 396).
         return one("pdf_stamp_watermark",
                    {{"options", {{"image", blue_jpeg(dir).string()}, {"opacity", 1}, {"scale", 0.25}}}});
       },
       {"image watermark", 280, 380, 330, 410, Ink::blue}},
      {"watermark behind",
       watermark({{"text", "UNDER"}, {"size", 72}, {"color", red}, {"opacity", 1}, {"behind", true}}),
       {"watermark", 200, 360, 412, 430, Ink::red}},
      {"background",
       [](const fs::path&) {
         // The area is an empty part of the page, away from the own text and the field, so only
         // the background can colour it.
         return one("pdf_stamp_background", {{"color", "#00ff00"}});
       },
       {"background", 480, 280, 520, 320, Ink::green}},
      {"flattened field",
       [](const fs::path&) {
         // The field's /Rect runs from 560 to 610 measured from the bottom, which is 232 up to 182
         // from the top (792 - 560 and 792 - 610). The area lies just inside that.
         return one("pdf_forms_flatten", {{"annotations", false}});
       },
       {"field", 80, 190, 160, 225, Ink::red}},
      {"redaction cover",
       [](const fs::path&) {
         const DriverJson marks = {{{"page", 0}, {"rects", {{{"x", 300}, {"y", 480}, {"w", 100}, {"h", 50}}}}}};
         // Redaction runs as a job that reports on channel 1. Without the wait, the save that
         // follows could be handled before the job has changed the document.
         return std::vector<DriverJson>{
             request("change", "pdf_redact_apply_start",
                     on_doc({{"marks", marks}, {"options", DriverJson::object()}, {"onEvent", {{"__channel", 1}}}})),
             {{"cmd", "@wait"}, {"args", {{"channel", 1}}}}};
       },
       {"cover", 310, 490, 390, 520, Ink::dark}},
      {"added text",
       [](const fs::path&) {
         return one(
             "pdf_content_add_text",
             {{"page", 0}, {"spec", {{"x", 300}, {"y", 120}, {"text", "ADDED"}, {"size", 24}, {"color", "#000000"}}}});
       },
       {"text", 300, 110, 420, 160, Ink::dark}},
      {"added image",
       [=](const fs::path& dir) {
         return one("pdf_content_add_image", {{"page", 0},
                                              {"path", blue_jpeg(dir).string()},
                                              {"rect", {{"x", 400}, {"y", 600}, {"w", 100}, {"h", 50}}}});
       },
       {"image", 410, 610, 490, 640, Ink::blue}},
      {"whiteout",
       [=](const fs::path&) {
         // Painted red, because the cover would not show on white paper in its usual colour.
         return one("pdf_content_whiteout",
                    {{"page", 0}, {"rect", {{"x", 100}, {"y", 600}, {"w", 100}, {"h", 50}}}, {"color", red}});
       },
       {"whiteout", 110, 610, 190, 640, Ink::red}},
  };
}

// The page's own text, drawn as before whatever is added.
const Expected kBody = {"own text", 72, 370, 130, 396, Ink::dark};

}  // namespace

// Each route starts from the untouched source in a driver process of its own, so no addition can
// hide or help another. The saved file is what gets drawn, not the document in memory.
TEST(DrawingOverContent, EveryRouteDrawsOverAPageWithUnmatchedRestoresInPdfiumAndPoppler) {
  const fs::path dir = fresh_test_dir("drawing-over-content");
  const fs::path source = write_fixture(dir / "unbalanced.pdf", unbalanced_page_pdf());
  for (const Route& route : routes()) {
    SCOPED_TRACE(route.name);
    std::string name = route.name;
    // The name becomes part of file names and request ids, where spaces would be awkward.
    std::replace(name.begin(), name.end(), ' ', '-');
    const fs::path out = dir / (name + ".pdf");
    std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", source.string()}})};
    for (DriverJson& change : route.change(dir)) requests.push_back(std::move(change));
    requests.push_back(request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}}));
    requests.push_back(request("reopen", "pdf_open", {{"path", out.string()}}));
    // The source is document 1, so the reopened copy is document 2. Scale 1 gives one pixel a
    // point, which is what the areas are measured in.
    requests.push_back(request("render-" + name, "pdf_render", {{"doc", 2}, {"page", 0}, {"scale", 1}}));
    // With `bytes_dir` set, the rendered bytes are written to a file named after the request id,
    // for example "render-page-number.bin".
    const DriverRun run = run_driver(requests, {.bytes_dir = dir});
    ASSERT_TRUE(run.reply("change").contains("ok")) << run.reply("change").dump();
    ASSERT_TRUE(run.reply("reopen").contains("ok")) << run.reply("reopen").dump();
    // The reply to a job only says that it started; a failure later on shows up as an event.
    // Routes that do not use the channel have no events to check.
    for (const DriverJson& event : run.channel_events(1)) EXPECT_NE(event["type"], "failed") << event.dump();

    const auto ours = parse_rgba_reply(read_file_bytes(dir / ("render-" + name + ".bin")));
    ASSERT_TRUE(ours);
    // 72 dpi matches scale 1 above, so the same areas fit both images. "-singlefile" keeps
    // pdftoppm from adding a page number to the output name.
    const ToolOutput drawn =
        run_tool("pdftoppm -r 72 -png -singlefile " + shell_quote(out) + " " + shell_quote(dir / ("poppler-" + name)));
    ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
    const auto theirs = decode_png(read_file_bytes(dir / ("poppler-" + name + ".png")));
    ASSERT_TRUE(theirs);
    // The own text is checked as well, so a route that gets its drawing right by disturbing the
    // page's content still fails.
    for (const Expected& expected : {route.expected, kBody}) {
      EXPECT_TRUE(area_shows(*ours, expected)) << "PDFium draws no " << expected.what;
      EXPECT_TRUE(area_shows(*theirs, expected)) << "poppler draws no " << expected.what;
    }
  }
}

// The text layer is invisible: its words are found where they were
// recognised, by poppler and by PDFium.
TEST(DrawingOverContent, TextLayerOverUnbalancedContentReadsBackInPlace) {
  // The layer is added by calling the library directly on the object document, with no recognition
  // run; the driver is used only to read the result.
  const fs::path dir = fresh_test_dir("text-layer-over-content");
  // Here every object states its own number. The content is the same unbalanced stream as above,
  // but the page has no form field.
  ObjectDocument document = load_objects({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, 0,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
       "/Contents 4 0 R >>"},
      {4, 0, "<< >>", kUnbalancedContent},
      {5, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
  // "Recognised" 20 points high at (300, 500) in page space: view (300, 292)
  // to the baseline.
  ASSERT_TRUE(add_ocr_text_layer(document.qpdf(), {{0, {{"Scanned", 20, 0, 0, 20, 300, 500}}}}));
  // The two readers below need a real file, so the changed objects are written out first.
  auto saved = save_after_rewrite(document);
  ASSERT_TRUE(saved);
  const fs::path out = write_fixture(dir / "layer.pdf", bytes_text(*saved));

  const std::string boxes = run_tool("pdftotext -bbox " + shell_quote(out) + " -").output;
  // The brackets make this match the whole word as the text of an element, not part of a longer
  // one.
  const size_t word = boxes.find(">Scanned<");
  ASSERT_NE(word, std::string::npos) << boxes;
  // pdftotext writes the position before the word in the same element, hence the search backwards.
  // The page's only other word starts at x 72, so it cannot be the one that matches. At half size
  // the word would start at 150.
  EXPECT_NE(boxes.rfind("xMin=\"300.", word), std::string::npos) << boxes;

  const auto run = run_driver({request("open", "pdf_open", {{"path", out.string()}}),
                               request("text", "pdf_page_text", {{"doc", 1}, {"page", 0}})});
  bool found = false;
  for (const auto& segment : run.reply("text")["ok"]["segments"]) {
    // A segment may hold more than the one word, so it is searched and not compared.
    if (segment["text"].get<std::string>().find("Scanned") == std::string::npos) continue;
    found = true;
    EXPECT_NEAR(segment["x"].get<double>(), 300, 1) << segment.dump();
    // y is the top of the segment, so y plus h is its bottom edge, expected near the baseline at
    // 792 - 500 = 292. The wide tolerance allows for the part of the box that reaches below the
    // baseline.
    EXPECT_NEAR(segment["y"].get<double>() + segment["h"].get<double>(), 292, 8) << segment.dump();
  }
  // Without this flag the test would pass when no segment holds the word, because the loop would
  // then check nothing.
  EXPECT_TRUE(found) << run.reply("text").dump();
}
