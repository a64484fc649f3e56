// The object list reads the texts of a page's text objects in one pass of
// its text page, and every text reads as PDFium gives it for that object
// alone (FPDFTextObj_GetText, which goes through the whole page for each
// object): with the blank the text page puts after a text, line breaks,
// gaps inside one text, turned text, repeated text, and on the first pages
// of the shared corpus.

#include <gtest/gtest.h>

#include "pdf/content/listed_texts.h"
#include "pdf/content/text_object_info.h"
#include "pdf/document/documents.h"
#include "pdf/text/pdfium_text_page.h"
#include "support/corpus.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

struct Readings {
  std::vector<std::string> in_one_pass;
  std::vector<std::string> object_by_object;
};

// Both readings of every object of the page; an error when the page does
// not load or holds more objects than reading them one by one allows.
Result<Readings> both_readings(DocumentId doc, uint32_t page) {
  return on_test_engine([&](Engine& engine) -> Result<Readings> {
    auto document = get_document(engine, doc);
    if (!document) return fail(std::move(document.error()));
    const PdfiumApi& api = (*document)->pdf.api();
    PdfiumPage loaded(api, api.FPDF_LoadPage((*document)->pdf.get(), static_cast<int>(page)));
    if (!loaded) return fail(command_error("PDFIUM_ERROR"));
    const int count = api.FPDFPage_CountObjects(loaded.get());
    if (count > 2000) return fail(command_error("TOO_MANY_OBJECTS"));
    PdfiumTextPage text_page(api, api.FPDFText_LoadPage(loaded.get()));
    Readings readings;
    readings.in_one_pass = page_object_texts(api, loaded.get(), text_page.get());
    for (int i = 0; i < count; ++i) {
      FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(loaded.get(), i);
      const bool text = object && api.FPDFPageObj_GetType(object) == kFpdfPageObjText;
      readings.object_by_object.push_back(text ? text_object_text(api, text_page.get(), object) : std::string());
    }
    return readings;
  });
}

}  // namespace

TEST(ListedTexts, EachTextReadsAsPdfiumGivesItForThatObjectAlone) {
  struct Case {
    std::string name;
    std::string content;  // /F1 is Helvetica
  };
  const std::vector<Case> cases = {
      {"neighbours on one line and the next",
       "BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 110 700 Td (world) Tj ET "
       "BT /F1 12 Tf 72 684 Td (next line) Tj ET"},
      {"gaps inside one text", "BT /F1 12 Tf 72 650 Td [(Wide) -3000 (gap) -2500 (here)] TJ ET"},
      {"lines of one block", "BT /F1 12 Tf 14 TL 72 600 Td (one) Tj T* (two) Tj (three) ' 0 -14 Td (four) Tj ET"},
      {"turned beside upright",
       "BT /F1 12 Tf 0 1 -1 0 300 300 Tm (Turned words here) Tj ET BT /F1 12 Tf 320 300 Td (upright) Tj ET"},
      {"the same text twice, as for bold", "BT /F1 12 Tf 72 500 Td (Bold) Tj ET BT /F1 12 Tf 72.3 500 Td (Bold) Tj ET"},
      {"blanks", "BT /F1 12 Tf 72 450 Td (   ) Tj ET BT /F1 12 Tf 72 430 Td ( lead and trail ) Tj ET "
                 "BT /F1 12 Tf 200 430 Td (after) Tj ET"},
      {"a word broken at a line end", "BT /F1 12 Tf 72 400 Td (Program-) Tj ET BT /F1 12 Tf 72 386 Td (ming) Tj ET"},
      {"interleaved lines",
       "BT /F1 12 Tf 72 300 Td (left top) Tj ET BT /F1 12 Tf 72 286 Td (left below) Tj ET "
       "BT /F1 12 Tf 300 300 Td (right top) Tj ET BT /F1 12 Tf 300 286 Td (right below) Tj ET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixturePage page;
    page.extra_content = c.content;
    const DocumentId doc = open_test_document(make_pdf({page}));
    auto readings = both_readings(doc, 0);
    ASSERT_TRUE(readings) << readings.error().code;
    EXPECT_EQ(readings->in_one_pass, readings->object_by_object);
  }
}

TEST(ListedTexts, CorpusPagesReadAsPdfiumGivesEachObject) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  size_t pages = 0, texts = 0;
  for (const auto& file : files) {
    auto doc = try_open_test_document(read_file_bytes(file));
    if (!doc) continue;
    for (uint32_t page = 0; page < 2; ++page) {
      auto readings = both_readings(*doc, page);
      if (!readings) continue;
      ++pages;
      for (const std::string& text : readings->object_by_object) texts += !text.empty();
      EXPECT_EQ(readings->in_one_pass, readings->object_by_object) << file << " page " << page + 1;
    }
    on_test_engine([&](Engine& engine) -> Result<bool> { return close_document(engine, *doc); });
  }
  EXPECT_GT(pages, 200u);
  EXPECT_GT(texts, 1000u);
}
