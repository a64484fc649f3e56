// The operations of a page content are matched with PDFium's object list:
// for each of these contents, the drawn objects found at the object level
// are PDFium's, kind for kind, and the advance of text that later text
// starts from is known where the font's widths are.

#include <gtest/gtest.h>

#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf/content/content_page.h"
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/document/documents.h"
#include "pdf/rewrite/object_document.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

// Builds a one-page PDF around the given content stream. The references rely on each entry's place
// in the list, counted from 1: the font is object 4, the content 5, the image 6, the form 7 and
// the shading 8, so an entry put in the middle means renumbering. /Length is taken from the byte
// size, which lets a content carry raw bytes such as \x80.
std::string page_with(const std::string& content) {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << "
      "/Im1 6 0 R /Fm1 7 0 R >> /Shading << /Sh1 8 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 1 >>\nstream\n\x80\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 12 >>\nstream\n0 0 5 5 re f\nendstream",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
  });
}

// One content and the object kinds expected from it, in drawing order. An empty advance_used means
// that the flags are not checked for that content.
struct Case {
  std::string content;
  std::vector<DrawnKind> kinds;
  // Per text object: whether later text starts where it ends.
  std::vector<bool> advance_used = {};
};

}  // namespace

TEST(ContentDrawnObjects, OperationsMatchPdfiumsObjectList) {
  using enum DrawnKind;
  // What draws nothing must yield no object: empty strings and a TJ holding only a number, text
  // shown before a font is set, a lone moveto that is stroked, a path ended by W n, and names
  // absent from the resources. In the first content (B) starts where (A) ends, so only (A)'s
  // advance is used; in the second Td and ' set a new start each time, so none is. A TJ array with
  // several strings counts as one object.
  const std::vector<Case> cases = {
      {"BT /F1 12 Tf 72 700 Td (A) Tj (B) Tj ET", {text, text}, {true, false}},
      {"BT /F1 12 Tf 72 700 Td (A) Tj 0 -14 Td (B) Tj (C) ' ET", {text, text, text}, {false, false, false}},
      {"BT /F1 12 Tf 72 700 Td () Tj [()] TJ [-200] TJ (B) Tj ET", {text}},
      {"BT (no font) Tj ET /F1 9 Tf BT 9 9 Td (font) Tj ET", {text}},
      {"10 10 m S 20 20 m 30 30 l S 0 0 5 5 re W n 1 1 m 4 4 l 0 0 1 RG S", {path, path}},
      {"q 10 0 0 10 0 0 cm /Im1 Do Q /Fm1 Do /Missing Do /Sh1 sh /Nothing sh", {image, form, shading}},
      {"q 20 0 0 20 50 50 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q", {image}},
      {"/OC /MC0 BDC BT /F1 9 Tf 5 5 Td [(a) -20 (b)] TJ ET EMC q 1 0 0 1 5 5 cm BT /F1 9 Tf 0 0 Td (c) Tj ET Q",
       {text, text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string pdf = page_with(c.content);
    const DocumentId doc = open_test_document(pdf);
    auto listed = on_test_engine([doc](Engine& engine) -> Result<PageCensus> {
      auto document = get_document(engine, doc);
      if (!document) return fail(std::move(document.error()));
      auto census = page_census((*document)->pdf.api(), (*document)->pdf.get(), 0, CensusTexts::none());
      close_document(engine, doc);
      return census;
    });
    ASSERT_TRUE(listed) << listed.error().message;
    // The loop below indexes by the expected kinds, so a different count ends the test here, along
    // with the contents still to come.
    ASSERT_EQ(listed->size(), c.kinds.size());

    // The same bytes are now parsed a second time, by qpdf, so that operations read from its page
    // can be paired with the list PDFium gave for page 0.
    auto bytes = std::make_shared<ByteBuffer>(
        ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}));
    auto objects = load_for_rewrite(bytes, std::nullopt);
    ASSERT_TRUE(objects);
    QPDFObjectHandle page = QPDFPageDocumentHelper(objects->qpdf()).getAllPages().at(0).getObjectHandle();
    auto drawing = read_page_drawing(page, *listed);
    ASSERT_TRUE(drawing) << drawing.error().message;
    // Filled for text objects alone, so its index counts texts and not objects; a path or image in
    // between would not shift the expected flags.
    std::vector<bool> used;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(drawing->objects[i].kind, c.kinds[i]) << i;
      if (drawing->objects[i].kind == text) used.push_back(drawing->objects[i].advance_used);
    }
    if (!c.advance_used.empty()) {
      EXPECT_EQ(used, c.advance_used);
    }
  }
}

// The census reads the texts asked for alone, and leaves the page as it
// found it: a later census of the same loaded page reads every text.
TEST(ContentPageCensus, ReadsTheAskedTextsAndLeavesThePageWhole) {
  // Three separate text objects, so entry 0 is Alpha, 1 is Beta and 2 is Gamma.
  const DocumentId doc = open_test_document(page_with(
      "BT /F1 12 Tf 72 700 Td (Alpha) Tj ET BT /F1 12 Tf 72 600 Td (Beta) Tj ET "
      "BT /F1 12 Tf 72 500 Td (Gamma) Tj ET"));
  auto texts = on_test_engine([doc](Engine& engine) -> Result<std::vector<std::vector<std::string>>> {
    auto document = get_document(engine, doc);
    if (!document) return fail(std::move(document.error()));
    const PdfiumApi& api = (*document)->pdf.api();
    auto loaded = load_content_page(api, (*document)->pdf.get(), 0);
    if (!loaded) return fail(std::move(loaded.error()));
    std::vector<std::vector<std::string>> read;
    // The results show how a range reads: {1, 2} stops before its second number and gives Beta
    // alone, {2} runs to the end, and {} covers everything. The narrow range comes first on
    // purpose, since the full one after it would miss texts if the first had altered the loaded
    // page.
    for (CensusTexts asked : {CensusTexts{1, 2}, CensusTexts{}, CensusTexts{2}}) {
      std::vector<std::string> shown;
      // Objects outside the range still have an entry, with empty text, so positions stay the same
      // whatever was asked.
      for (const CensusEntry& entry : loaded_page_census(api, loaded->get(), asked)) shown.push_back(entry.text);
      read.push_back(shown);
    }
    close_document(engine, doc);
    return read;
  });
  ASSERT_TRUE(texts) << texts.error().message;
  using Texts = std::vector<std::string>;
  EXPECT_EQ((*texts)[0], (Texts{"", "Beta", ""}));
  EXPECT_EQ((*texts)[1], (Texts{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ((*texts)[2], (Texts{"", "", "Gamma"}));
}
