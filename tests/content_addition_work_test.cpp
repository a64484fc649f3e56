// An addition's work grows with what it adds, not with the texts the page
// already holds: the check that the page's own objects stay as they were
// compares them without reading them as text (their content streams and
// resources are shown unchanged at the object level), so adding a line or a
// whiteout to a page of 2,000 texts reads as many characters as on a page
// of 20, also when the file is encrypted, and the page is parsed twice (the
// copy it is made on and the result). Counted through PDFium's functions,
// not timed.

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "support/engine.h"
#include "support/fixtures.h"

namespace {

struct Work {
  size_t characters_read = 0;
  size_t page_parses = 0;
};

Work g_work;
const PdfiumApi* g_pdfium = nullptr;

unsigned int counted_unicode(FPDF_TEXTPAGE text_page, int index) {
  ++g_work.characters_read;
  return g_pdfium->FPDFText_GetUnicode(text_page, index);
}

unsigned long counted_object_text(FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page, FPDF_WCHAR* buffer,
                                  unsigned long length) {
  const unsigned long bytes = g_pdfium->FPDFTextObj_GetText(object, text_page, buffer, length);
  if (buffer) g_work.characters_read += bytes / 2;
  return bytes;
}

FPDF_PAGE counted_load_page(FPDF_DOCUMENT document, int index) {
  ++g_work.page_parses;
  return g_pdfium->FPDF_LoadPage(document, index);
}

// A Letter page of texts words in a grid, one text object each, encrypted
// (AES, opened without a password) when asked.
std::string page_of_texts(int texts, bool encrypted) {
  std::string content;
  for (int i = 0; i < texts; ++i) {
    content += "BT /F1 4 Tf " + std::to_string(20 + (i % 40) * 14) + " " + std::to_string(780 - (i / 40) * 15) +
               " Td (w" + std::to_string(i) + ") Tj ET\n";
  }
  FixturePage page;
  page.extra_content = content;
  const std::string pdf = make_pdf({page});
  return encrypted ? encrypt_pdf(pdf, "", "owner", 4) : pdf;
}

using Addition = std::function<Result<Json>(Engine&, DocumentId)>;

// The work of addition on a page of texts, through an engine whose PDFium
// functions count it.
Work work_of(const Addition& addition, int texts, bool encrypted) {
  Engine engine = make_test_engine();
  g_pdfium = engine.pdfium;
  static PdfiumApi counting;
  counting = *engine.pdfium;
  counting.FPDFText_GetUnicode = counted_unicode;
  counting.FPDFTextObj_GetText = counted_object_text;
  counting.FPDF_LoadPage = counted_load_page;
  engine.pdfium = &counting;
  const DocumentId doc = open_test_document(engine, page_of_texts(texts, encrypted));
  g_work = {};
  auto added = addition(engine, doc);
  EXPECT_TRUE(added) << added.error().code << ": " << added.error().message;
  return g_work;
}

}  // namespace

TEST(ContentAdditionWork, AddingToAPageOfManyTextsReadsOnlyWhatIsAdded) {
  const std::string line = "Added line";
  const std::vector<std::pair<std::string, Addition>> additions = {
      {"text",
       [&](Engine& e, DocumentId d) {
         return add_text(e, d, 0, NewText{.x = 300, .y = 700, .text = line, .size = 12, .color = "#000000"});
       }},
      {"whiteout", [](Engine& e, DocumentId d) { return whiteout(e, d, 0, InRect{300, 700, 50, 20}, std::nullopt); }},
  };
  for (const auto& [name, addition] : additions) {
    for (const bool encrypted : {false, true}) {
      SCOPED_TRACE(name + (encrypted ? ", encrypted" : ""));
      const Work few = work_of(addition, 20, encrypted);
      const Work many = work_of(addition, 2000, encrypted);
      EXPECT_EQ(many.characters_read, few.characters_read);
      EXPECT_LE(many.characters_read, 2 * line.size());
      EXPECT_EQ(many.page_parses, 2u);
    }
  }
}
