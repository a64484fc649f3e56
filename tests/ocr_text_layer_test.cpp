// The invisible text layer: its numbers, CMap and text streams, how it is
// wired into pages at the object level, and the commit as one undo step.

#include <gtest/gtest.h>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/document/documents.h"
#include "pdf/ocr/text_layer.h"
#include "pdf/objects/stream_data.h"
#include "pdf/text/page_text.h"
#include "support/fixtures.h"
#include "support/object_documents.h"
#include "support/test_engine.h"

namespace {

// Filters are undone before comparing, so the tests check a stream's content and do not depend on
// how it is stored.
std::string decoded(QPDFObjectHandle stream) {
  Bytes data = decoded_stream_content(stream);
  return std::string(data.begin(), data.end());
}

// Needs /Contents to be an array. The pages below start with no /Contents or a single reference,
// so reading them this way also shows that the layer turned both into arrays.
std::vector<std::string> content_texts(QPDFObjectHandle page) {
  std::vector<std::string> out;
  QPDFObjectHandle contents = page.getKey("/Contents");
  for (auto& item : contents.getArrayAsVector()) out.push_back(decoded(item));
  return out;
}

// The six numbers are the text matrix a, b, c, d, e, f, in the order the Tm operator takes them.
// 12.5 and 700.25 are exact in binary, so their printed form involves no rounding.
const std::vector<OcrRun> kHiRun = {{"Hi ", 12.5f, 0, 0, 10, 72, 700.25f}};

}  // namespace

TEST(OcrTextLayer, NumbersAndTextStream) {
  // Three decimals are kept and trailing zeros dropped: 12.3456 gives 12.346, while 100 loses its
  // point as well. A small negative such as -0.0004 rounds to zero and must print without its
  // sign.
  const std::pair<float, const char*> numbers[] = {{-0.0004f, "0"}, {0.0004f, "0"}, {3.14159f, "3.142"},
                                                   {100.0f, "100"}, {0.5f, "0.5"},    {12.3456f, "12.346"},
                                                   {-0.0001f, "0"}, {1.5f, "1.5"},    {-2.25f, "-2.25"}};
  for (auto [value, text] : numbers) EXPECT_EQ(format_ocr_number(value), text) << value;

  // Each character becomes four hex digits of UTF-16: H is 0048, i is 0069 and the space 0020.
  // Render mode 3 neither fills nor strokes, which is what keeps the text invisible while it can
  // still be selected.
  EXPECT_EQ(ocr_text_content(kHiRun), "BT\n3 Tr\n/QvOcrF 1 Tf\n12.5 0 0 10 72 700.25 Tm <004800690020> Tj\nET\n");
  // Above U+FFFF, control characters: FFFD.
  EXPECT_EQ(ocr_text_content({{"\U0001F600\x01\u00e9", 1, 0, 0, 1, 0, 0}}),
            "BT\n3 Tr\n/QvOcrF 1 Tf\n1 0 0 1 0 0 Tm <FFFDFFFD00E9> Tj\nET\n");
}

TEST(OcrTextLayer, ToUnicodeCoversThePlaneOutsideTheSurrogates) {
  const std::string cmap = ocr_to_unicode_cmap();
  // find gives the start of the match, so the marker's length is subtracted from 238, the byte
  // count of everything up to and including that line.
  EXPECT_EQ(cmap.find("endcodespacerange\n"), 238u - std::string("endcodespacerange\n").size());
  EXPECT_NE(cmap.find("100 beginbfrange\n<0000> <00FF> <0000>\n"), std::string::npos);
  // One range is written per high byte. 256 high bytes less the eight surrogate ones, D8 to DF,
  // leave 248, and a CMap block may hold at most 100 entries: 100 + 100 + 48.
  EXPECT_NE(cmap.find("48 beginbfrange\n"), std::string::npos);
  EXPECT_NE(cmap.find("<FF00> <FFFF> <FF00>\nendbfrange\nendcmap\n"), std::string::npos);
  EXPECT_EQ(cmap.find("<D8"), std::string::npos);
  EXPECT_EQ(cmap.find("<DF"), std::string::npos);
  EXPECT_NE(cmap.find("<D700> <D7FF> <D700>\n"), std::string::npos);
  EXPECT_NE(cmap.find("<E000> <E0FF> <E000>\n"), std::string::npos);
  // A line such as <0000> <00FF> <0000> holds the separator twice and the code space line once, so
  // 248 ranges give 497 matches. This also catches a surrogate range between D8 and DF, which the
  // two searches above would not see.
  size_t ranges = 0;
  for (size_t at = cmap.find("> <"); at != std::string::npos; at = cmap.find("> <", at + 1)) ++ranges;
  EXPECT_EQ(ranges, 248u * 2 + 1);  // two per range line, one in the code space
}

TEST(OcrTextLayer, WiresFontAndStreamsIntoEachKindOfPage) {
  // Page 0: no Contents, resources inherited from the page tree with a font
  // dictionary by reference. Page 1: one content reference and its own
  // resources whose fonts already name /QvOcrF.
  ObjectDocument document = load_objects({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] /Resources << /Font 6 0 R >> >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R >>"},
      {4, 0, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /QvOcrF 7 0 R /F1 7 0 R >> >> >>"},
      {5, 0, "<< >>", std::string("0 0 m 10 10 l S")},
      {6, 0, "<< /F1 7 0 R >>"},
      {7, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
  QPDF& qpdf = document.qpdf();
  // Both pages go through one call, which is what lets them share the objects compared below.
  ASSERT_TRUE(add_ocr_text_layer(qpdf, {{0, kHiRun}, {1, kHiRun}}));

  std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  const auto first = content_texts(pages[0]);
  // Even a page without content gets the q and Q pair, followed by the text. The pair restores the
  // graphics state, so a transform left behind by the page's own content cannot move the words.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "q\n");
  EXPECT_EQ(first[1], "Q\n");
  EXPECT_EQ(first[2], ocr_text_content(kHiRun));
  const auto second = content_texts(pages[1]);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[1], "0 0 m 10 10 l S");
  // Equal object ids mean that one "q" stream serves both pages instead of a copy for each.
  EXPECT_EQ(pages[0].getKey("/Contents").getArrayItem(0).getObjGen(),
            pages[1].getKey("/Contents").getArrayItem(0).getObjGen());

  QPDFObjectHandle font = pages[0].getKey("/Resources").getKey("/Font").getKey("/QvOcrF");
  // Page 1 already used this name for object 7, a Type1 font. Sharing the id with page 0 and being
  // /Type0 together prove that the old entry was replaced.
  EXPECT_EQ(font.getObjGen(), pages[1].getKey("/Resources").getKey("/Font").getKey("/QvOcrF").getObjGen());
  EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type0");
  EXPECT_EQ(font.getKey("/BaseFont").getName(), "/QuorvaneOCR");
  // Identity-H reads two bytes per character code, matching the four hex digits per character in
  // the text stream.
  EXPECT_EQ(font.getKey("/Encoding").getName(), "/Identity-H");
  QPDFObjectHandle descendant = font.getKey("/DescendantFonts").getArrayItem(0);
  EXPECT_EQ(descendant.getKey("/Subtype").getName(), "/CIDFontType2");
  // 500 thousandths is half an em per glyph. The word layout scales its runs by the same half em,
  // so changing one without the other would make the selection drift off the scanned words.
  EXPECT_EQ(descendant.getKey("/DW").getIntValue(), 500);
  EXPECT_EQ(descendant.getKey("/CIDToGIDMap").getName(), "/Identity");
  // A /W array would override the default width for some glyphs and break the even half-em
  // advance.
  EXPECT_FALSE(descendant.hasKey("/W"));
  EXPECT_FALSE(descendant.getKey("/FontDescriptor").hasKey("/FontFile2"));
  EXPECT_EQ(descendant.getKey("/FontDescriptor").getKey("/FontName").getName(), "/QuorvaneOCR");
  EXPECT_EQ(decoded(font.getKey("/ToUnicode")), ocr_to_unicode_cmap());
  // Former fonts stay; the page tree's own resources are not touched.
  EXPECT_TRUE(pages[0].getKey("/Resources").getKey("/Font").hasKey("/F1"));
  EXPECT_TRUE(pages[1].getKey("/Resources").getKey("/Font").hasKey("/F1"));
  // Page 0 inherited its fonts through object 6. The new name must go into a copy, or it would
  // appear on every page that inherits from the tree.
  EXPECT_FALSE(qpdf.getObjectByID(6, 0).hasKey("/QvOcrF"));

  // Page indexes start at 0, so 2 is just past the end of this two-page document.
  auto missing = add_ocr_text_layer(qpdf, {{2, kHiRun}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "PAGE_OUT_OF_RANGE");
}

TEST(OcrTextLayer, CommitIsOneUndoStepAndRefusesStaleOrProtectedDocuments) {
  const std::string blank = make_pdf({FixturePage{}});
  const DocumentId doc = open_test_document(blank);
  auto state_of = [&]() { return on_test_engine([doc](Engine& e) { return document_state(e, doc); }).value(); };
  const Json before = state_of();
  // The request's fields are the pages with their runs, the revision the caller last saw, the
  // document and the number of skipped pages, which comes back unchanged in the result.
  auto commit = [&](OcrCommitRequest request) {
    return on_test_engine([request](Engine& e) { return commit_ocr_text_layer(e, request); });
  };

  // Nothing recognised: unchanged state, no undo step.
  auto nothing = commit({{}, before["revision"], doc, 3});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->state, before);
  EXPECT_EQ(nothing->skipped, 3u);

  // One more than the current revision stands for a caller whose view no longer matches. The
  // commit after this one still succeeds with the old revision, so the refusal did not raise it.
  auto stale = commit({{{0, kHiRun}}, before["revision"].get<uint64_t>() + 1, doc, 0});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code, "DOCUMENT_CHANGED");

  auto written = commit({{{0, {{"Hello ", 5, 0, 0, 10, 72, 700}, {"world", 5, 0, 0, 10, 110, 700}}}},
                         before["revision"], doc, 1});
  ASSERT_TRUE(written) << written.error().message;
  // Two runs are written but the revision rises by one, as the whole commit is a single step.
  EXPECT_EQ(written->state["revision"], before["revision"].get<uint64_t>() + 1);
  EXPECT_EQ(written->state["undoLabel"], "ocr");
  EXPECT_EQ(written->skipped, 1u);
  // Reading the page back through the ordinary text extraction tests font, CMap and stream
  // together. The space between the words is part of the first run's text.
  auto text = on_test_engine([doc](Engine& e) { return page_text(e, doc, 0); });
  ASSERT_TRUE(text);
  std::u32string chars = (*text)->chars;
  EXPECT_NE(chars.find(U"Hello world"), std::u32string::npos);

  // A file that anyone may open but that carries a permissions password.
  const DocumentId locked = open_test_document(encrypt_pdf(blank, "", "owner", 4));
  auto locked_state = on_test_engine([locked](Engine& e) { return document_state(e, locked); }).value();
  auto refused = on_test_engine([&](Engine& e) {
    return commit_ocr_text_layer(e, {{{0, kHiRun}}, locked_state["revision"], locked, 0});
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "OCR_ENCRYPTED");
  // The whole state is compared, so a refusal that still changed the revision or the undo label
  // would fail here.
  EXPECT_EQ(on_test_engine([locked](Engine& e) { return document_state(e, locked); }).value(), locked_state);
}
