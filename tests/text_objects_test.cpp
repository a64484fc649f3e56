// Text drawn as PDFium text objects in embedded font subsets: mixed scripts
// read back through the program's page text and through poppler, render,
// and land at the requested place in the page's object list.

#include <gtest/gtest.h>

#include <cstdio>

#include "lib/unicode_text.h"
#include "pdf/content/object_bounds.h"
#include "pdf/content/text_objects.h"
#include "pdf/document/documents.h"
#include "pdf/document/pdfium_document.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/text/pdfium_text_page.h"
#include "support/tools.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Draws through the program's own edit path rather than by calling PDFium directly, and reduces
// the outcome to success or its error. The request is copied into both lambdas, so the caller can
// change and reuse its own.
Status draw_text(DocumentId doc, TextObjectsRequest request) {
  auto outcome = on_test_engine([doc, request](Engine& engine) {
    return apply_pdfium_edit(engine, doc, "add_text", [request, &engine](OpenDocument& document, const SharedBytes&) {
      return create_text_objects(*engine.pdfium, document.pdf.get(), request);
    });
  });
  if (!outcome) return fail(outcome.error());
  return {};
}

struct PageObject {
  int type = 0;
  std::string text;
  // Stays an empty rectangle when the object has no bounds.
  Rect bounds;  // view space
};

// The page's objects in order, with the text of text objects.
std::vector<PageObject> page_objects(DocumentId doc, uint32_t index) {
  // Loads the page afresh on each call, so it shows the document as it is after the latest edit.
  // The text page is built from the page and declared after it, so it is also released first.
  auto objects = on_test_engine([doc, index](Engine& engine) -> Result<std::vector<PageObject>> {
    const PdfiumApi& api = *engine.pdfium;
    OpenDocument* document = *get_document(engine, doc);
    PdfiumPage page(api, api.FPDF_LoadPage(document->pdf.get(), static_cast<int>(index)));
    PdfiumTextPage text(api, api.FPDFText_LoadPage(page.get()));
    const PageMatrix view = page_view_matrix(api, page.get());
    std::vector<PageObject> out;
    for (int i = 0; i < api.FPDFPage_CountObjects(page.get()); ++i) {
      FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page.get(), i);
      PageObject entry{api.FPDFPageObj_GetType(object), "", page_object_view_bounds(api, object, view).value_or(Rect{})};
      if (entry.type == kFpdfPageObjText) {
        // Asked twice: the first call, without a buffer, gives the size in bytes, and the second
        // fills a buffer of that size. Text that cannot be converted becomes "?", which then fails
        // the comparison.
        const unsigned long bytes = api.FPDFTextObj_GetText(object, text.get(), nullptr, 0);
        std::vector<uint8_t> buffer(bytes);
        api.FPDFTextObj_GetText(object, text.get(), reinterpret_cast<FPDF_WCHAR*>(buffer.data()), bytes);
        entry.text = utf16le_to_utf8(buffer).value_or("?");
      }
      out.push_back(entry);
    }
    return out;
  });
  // A failure gives an empty list, which the size checks in the tests catch.
  return objects.value_or(std::vector<PageObject>{});
}

// The right and bottom edges are exclusive. A pixel counts only if red, green and blue are all
// below 128, so faint edge smoothing is ignored and the text has to be drawn dark. The rectangle
// must lie within the image.
bool has_ink(const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const auto pixel = image.at(x, y);
      if (pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128) return true;
    }
  }
  return false;
}

}  // namespace

TEST(TextObjects, MixedScriptsReadBackAndRender) {
  const std::string text = "Quorvane 안녕하세요 สวัสดีครับ";
  const DocumentId doc = open_test_document(make_pdf({FixturePage{}}));
  TextObjectsRequest draw;
  draw.text = text;
  draw.size = 24;
  // Opaque black, because has_ink looks for dark pixels.
  draw.color = {0, 0, 0, 255};
  draw.matrix = {1, 0, 0, 1, 72, 700};
  ASSERT_TRUE(draw_text(doc, draw));

  // One object per font run: Latin, Korean, Thai, each where the previous
  // one's advance ends.
  auto runs = system_font_runs(FontFamily::sans, text);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 3u);
  const auto objects = page_objects(doc, 0);
  ASSERT_EQ(objects.size(), 3u);
  // Adds up the advance widths from the x of the matrix, giving four positions for three runs: run
  // i lies between entries i and i + 1.
  float start = 72;
  std::vector<float> run_starts;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[i].text, (*runs)[i].text);
    // The bounds follow the glyph shapes, which need not begin exactly at the pen position, hence
    // the tolerance of 3 points at size 24.
    EXPECT_NEAR(objects[i].bounds.x, start, 3.0f) << i;
    run_starts.push_back(start);
    start += font_text_width(*(*runs)[i].font, (*runs)[i].text, 24);
  }
  run_starts.push_back(start);

  // The edited document is saved to a file so that separate processes can read it: the program's
  // driver and then poppler. Neither sees the engine's state in memory.
  auto bytes = on_test_engine([doc](Engine& engine) { return document_bytes((*get_document(engine, doc))->pdf); });
  ASSERT_TRUE(bytes);
  const fs::path dir = fresh_test_dir("text-objects");
  const fs::path file = write_fixture(dir / "mixed.pdf", std::string(reinterpret_cast<const char*>((*bytes)->data()),
                                                                     (*bytes)->size()));
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}),
                               request(3, "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}})},
                              {.bytes_dir = dir});
  EXPECT_EQ(run.reply(2)["ok"], text) << run.reply(2).dump();
  const std::string poppler = run_tool("pdftotext " + file.string() + " -").output;
  // pdftotext adds line and page breaks of its own, so white space is collapsed before comparing.
  EXPECT_EQ(collapse_white_space(poppler), text) << poppler;

  // The reply to request 3, the render. At scale 1 a point is one pixel, so the run positions
  // serve directly as columns.
  const auto image = parse_rgba_reply(read_file_bytes(dir / "3.bin"));
  ASSERT_TRUE(image);
  // Baseline 92 points from the top: glyphs stand above it. Each run has
  // ink within its own stretch of the line, and nothing is drawn below.
  for (size_t i = 0; i < 3; ++i) {
    // The page is 792 points high and the baseline is at 700, so it falls on row 92. Rows 70 to 91
    // are searched.
    EXPECT_TRUE(has_ink(*image, static_cast<uint32_t>(run_starts[i]), 70, static_cast<uint32_t>(run_starts[i + 1]), 92))
        << (*runs)[i].text;
  }
  // Starts 18 rows below the baseline to leave room for descenders and for Thai marks under the
  // line.
  EXPECT_FALSE(has_ink(*image, 0, 110, 612, 792));
}

TEST(TextObjects, InsertedAtTheRequestedIndexOrOnTop) {
  FixturePage page;
  page.text = "Title";  // one text object
  const DocumentId doc = open_test_document(make_pdf({page}));
  TextObjectsRequest request;
  request.text = "안녕 ครับ";  // two runs: Korean, Thai
  request.matrix = {1, 0, 0, 1, 72, 500};
  // Index 0 puts the whole text beneath the title. Its two runs keep their reading order there,
  // and the space between them stays with the Korean run.
  request.insert_at = 0;
  ASSERT_TRUE(draw_text(doc, request));
  auto objects = page_objects(doc, 0);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].text, "안녕 ");
  EXPECT_EQ(objects[1].text, "ครับ");
  EXPECT_EQ(objects[2].text, "Title");

  request.text = "끝 จบ";
  request.insert_at = 99;  // beyond the object count: on top
  ASSERT_TRUE(draw_text(doc, request));
  objects = page_objects(doc, 0);
  ASSERT_EQ(objects.size(), 5u);
  // The three earlier objects keep indexes 0 to 2, so the new runs follow at 3 and 4.
  EXPECT_EQ(objects[3].text, "끝 ");
  EXPECT_EQ(objects[4].text, "จบ");

  // A text no font covers fails before anything is added.
  request.text = "smile \U0001F980";
  const Status failed = draw_text(doc, request);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (CommandError{"FONT_MISSING_GLYPHS", "U+1F980"}));
  // Still five: "smile " alone could have been drawn, but no part of the text is added when one
  // character lacks a font.
  EXPECT_EQ(page_objects(doc, 0).size(), 5u);
}

TEST(TextObjects, TextReadsBackTrimmed) {
  const DocumentId doc = open_test_document(make_pdf({FixturePage{}}));
  TextObjectsRequest request;
  request.text = "Hello";
  ASSERT_TRUE(draw_text(doc, request));
  auto checks = on_test_engine([doc](Engine& engine) -> Result<std::vector<std::optional<bool>>> {
    const PdfiumApi& api = *engine.pdfium;
    PdfiumPage page(api, api.FPDF_LoadPage((*get_document(engine, doc))->pdf.get(), 0));
    PdfiumTextPage text(api, api.FPDFText_LoadPage(page.get()));
    // The page was blank before, so the drawn text is object 0.
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page.get(), 0);
    return std::vector<std::optional<bool>>{text_reads_back(api, text.get(), object, "Hello "),
                                            text_reads_back(api, text.get(), object, "Help"),
                                            text_reads_back(api, text.get(), std::nullopt, "Hello")};
  });
  ASSERT_TRUE(checks);
  // "Hello " matches because outer white space is ignored, and "Help" does not, although it shares
  // its first three letters. Without an object there is nothing to compare, so the answer is empty
  // rather than false.
  EXPECT_EQ(*checks, (std::vector<std::optional<bool>>{true, false, std::nullopt}));
}
