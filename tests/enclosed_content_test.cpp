// The enclosure of a page's own content: how its "q"s, "Q"s and marked
// content are counted, and the lines that keep whatever it does from what is
// drawn after it.

#include <gtest/gtest.h>

#include "pdf/objects/enclosed_content.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/page_content.h"
#include "support/object_documents.h"

namespace {

// One page (object 3) whose "/Contents" are the given streams (objects 4 on).
ObjectDocument page_with_streams(const std::vector<std::string>& streams) {
  std::string refs;
  std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
  };
  // Streams take the object numbers after the page, so stream i is object 4 + i, and their
  // references are listed in the order given. With no streams the page gets an empty "/Contents"
  // array.
  for (size_t i = 0; i < streams.size(); ++i) {
    const int number = static_cast<int>(4 + i);
    refs += std::to_string(number) + " 0 R ";
    objects.push_back({number, 0, "<< >>", streams[i]});
  }
  // Added last because the array of references is only complete after the loop. The object keeps
  // its own number, 3, wherever it stands in the list.
  objects.push_back({3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [" + refs + "] >>"});
  return load_objects(objects);
}

// Builds a new document for each call and measures object 3, the page. The ids are dereferenced
// unchecked, so page_content_ids must give a value here, for an empty "/Contents" array too.
ContentEnclosure enclosure_of(const std::vector<std::string>& streams) {
  ObjectDocument document = page_with_streams(streams);
  QPDF& qpdf = document.qpdf();
  QPDFObjectHandle page = qpdf.getObject(3, 0);
  return page_content_enclosure(qpdf, page, *page_content_ids(page));
}

// Compares what a stream says after decoding, so the checks hold whether or not its data is stored
// compressed.
std::string text_of(QPDF& qpdf, QPDFObjGen id) {
  const Bytes data = decoded_stream_content(qpdf.getObject(id));
  return {data.begin(), data.end()};
}

}  // namespace

// The opening has one "q" more than the deepest shortfall of saves, and the closing one "Q" for
// each state then still open. "Q q" falls to one below zero, so two are opened. Two opened, one
// restored and one saved leave two to close.
TEST(EnclosedContent, OpensOneStateMoreThanTheContentRestoresAndClosesWhatItLeavesOpen) {
  struct Case {
    std::string name;
    std::vector<std::string> streams;
    std::string open;
    std::string close;
  };
  // Marked content left open is ended before the states are restored, one "EMC" for each "BDC" or
  // "BMC". A surplus "EMC" changes neither side. Across streams the count runs on: "q q" then "Q Q
  // Q" ends one below zero, which gives two "q"s and one "Q".
  const std::vector<Case> cases = {
      {"nothing", {}, "q\n", "Q\n"},
      {"balanced", {"q 2 0 0 2 0 0 cm 0 0 m 5 5 l S Q 1 0 0 rg"}, "q\n", "Q\n"},
      {"two restores too many, then a matrix", {"BT ET Q Q 0.5 0 0 0.5 0 0 cm"}, "q\nq\nq\n", "Q\n"},
      {"states left open", {"q 0 0 10 10 re W n q"}, "q\n", "Q\nQ\nQ\n"},
      {"a restore before a save", {"Q q"}, "q\nq\n", "Q\nQ\n"},
      {"counted across streams", {"q q", "Q Q Q"}, "q\nq\n", "Q\n"},
      {"strings, names and dictionaries are no operators",
       {"(Q) Tj /Q 1 <</q 2 /Q (q)>> BDC EMC [(Q)] TJ"},
       "q\n",
       "Q\n"},
      // Four bytes of image data, "Q Q ", that are no operators.
      {"inline image data", {"BI /W 4 /H 1 /BPC 8 /CS /G ID Q Q EI"}, "q\n", "Q\n"},
      {"open marked content", {"/OC /oc1 BDC 0 0 m /Span BMC"}, "q\n", "EMC\nEMC\nQ\n"},
      {"an unmatched EMC", {"EMC EMC"}, "q\n", "Q\n"},
  };
  for (const Case& c : cases) {
    const ContentEnclosure enclosure = enclosure_of(c.streams);
    EXPECT_EQ(enclosure.open, c.open) << c.name;
    EXPECT_EQ(enclosure.close, c.close) << c.name;
  }
}

TEST(EnclosedContent, EnclosesThePageStreamsWithTheMakersStreams) {
  ObjectDocument document = page_with_streams({"Q", "0 g"});
  QPDF& qpdf = document.qpdf();
  QPDFObjectHandle page = qpdf.getObject(3, 0);
  const std::vector<QPDFObjGen> own = *page_content_ids(page);
  const std::vector<QPDFObjGen> plain = enclose_page_content(qpdf, page, own);
  // The page's two streams plus one on each side. The range and the ends taken below rely on this
  // size.
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(text_of(qpdf, plain.front()), "q\nq\n");
  EXPECT_EQ(std::vector<QPDFObjGen>(plain.begin() + 1, plain.end() - 1), own);
  EXPECT_EQ(text_of(qpdf, plain.back()), "Q\n");

  std::vector<std::string> made;
  // With a maker given, the texts are handed to it and the ids it returns go into the result. It
  // answers with an id that already exists, which is enough to recognise it at the front.
  const auto marked = enclose_page_content(qpdf, page, own, [&](std::string_view text) {
    made.emplace_back(text);
    return QPDFObjGen(4, 0);
  });
  // The maker is called exactly twice, for the opening first and then for the closing.
  EXPECT_EQ(made, (std::vector<std::string>{"q\nq\n", "Q\n"}));
  EXPECT_EQ(marked.front(), QPDFObjGen(4, 0));
}

// Content edits go through PDFium, which draws after the page's content:
// an unbalanced page is enclosed first, a balanced one left byte for byte.
TEST(EnclosedContent, OnlyAnUnbalancedPageOfADocumentIsEnclosed) {
  const std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>"},
      {4, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>"},
      {5, 0, "<< >>", "q 0 0 m 5 5 l S Q"},
      {6, 0, "<< >>", "0 0 m 5 5 l S Q 2 0 0 2 0 0 cm"},
  };
  const SharedBytes bytes = shared_bytes(assemble_pdf(objects));
  // The page argument is an index from 0, so 0 is object 3, whose content is balanced. An index
  // past the last page and bytes that cannot be read as a PDF also give the input back, here all
  // nine characters.
  EXPECT_EQ(enclose_unbalanced_page_content(bytes, 0, std::nullopt), bytes);
  EXPECT_EQ(enclose_unbalanced_page_content(bytes, 7, std::nullopt), bytes);
  EXPECT_EQ(enclose_unbalanced_page_content(shared_bytes("not a PDF"), 0, std::nullopt)->size(), 9u);

  const SharedBytes enclosed = enclose_unbalanced_page_content(bytes, 1, std::nullopt);
  ASSERT_NE(enclosed, bytes);
  // Read again from the returned bytes, so that the checks cover what was written.
  auto reread = load_for_rewrite(enclosed, std::nullopt);
  ASSERT_TRUE(reread);
  QPDF& qpdf = reread->qpdf();
  const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  const std::vector<QPDFObjGen> first = *page_content_ids(pages[0]);
  EXPECT_EQ(first, std::vector<QPDFObjGen>{QPDFObjGen(5, 0)});
  const std::vector<QPDFObjGen> second = *page_content_ids(pages[1]);
  // The lone "Q" calls for two "q"s before the content. After it one state is still open, and the
  // closing "Q" ends that one together with the matrix set in it.
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(text_of(qpdf, second[0]), "q\nq\n");
  EXPECT_EQ(text_of(qpdf, second[1]), "0 0 m 5 5 l S Q 2 0 0 2 0 0 cm");
  EXPECT_EQ(text_of(qpdf, second[2]), "Q\n");
}
