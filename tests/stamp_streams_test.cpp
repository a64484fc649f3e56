// Stamp streams at the object level: how a page's "/Contents" is rebuilt
// around its own content, which streams count as stamps, and how stamp
// streams are stored.

#include <gtest/gtest.h>

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/stamp/stamp_streams.h"
#include "support/object_documents.h"

namespace {

// One page (object 3) whose contents are A (4) and B (5); object 6 is a
// stream marked with the text string "Header" rather than a name.
ObjectDocument page_with_two_streams() {
  // The two content streams make one path only together: A moves to a point, B draws the line and
  // strokes it. Object 6 is loaded but not listed in "/Contents", so it stays off the page until a
  // test puts it there.
  return load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 5 0 R] >>"},
                       {4, 0, "<< >>", "0 0 m"},
                       {5, 0, "<< >>", "1 1 l S"},
                       {6, 0, "<< /QvStamp (Header) >>", "0 g"}});
}

// A readable stand-in for each stream: A, B, or its "/QvStamp" name.
std::vector<std::string> contents_of(QPDF& qpdf) {
  std::vector<std::string> names;
  // The list is kept in a local because the loop below walks a reference into it; looping over the
  // dereferenced temporary would outlive its owner.
  const auto ids = page_content_ids(qpdf.getObject(3, 0));
  for (const QPDFObjGen& id : *ids) {
    if (id == QPDFObjGen(4, 0)) names.push_back("A");
    else if (id == QPDFObjGen(5, 0)) names.push_back("B");
    else if (id == QPDFObjGen(6, 0)) names.push_back("text-marked");
    else {
      // Whatever is neither A, B nor object 6 must have been added by the code under test, so it
      // is expected to carry a name under "/QvStamp". The leading slash is dropped.
      QPDFObjectHandle mark = qpdf.getObject(id).getDict().getKey("/QvStamp");
      std::string name = mark.getName().substr(1);
      if (qpdf.getObject(id).getDict().getKey("/QvLayer").isName()) name += "/Behind";
      // Both wrappers bear the same mark, so they are told apart by the first byte of their data:
      // "q" for the one that opens, "Q" for the one that closes.
      if (name == "Wrap") name = std::string(reinterpret_cast<const char*>(
                                                 qpdf.getObject(id).getStreamData()->getBuffer()),
                                             1);
      names.push_back(name);
    }
  }
  return names;
}

// Creates the stream in the document and returns its id with the same kind and layer. The page
// does not refer to it until arrange is called.
NewStamp add(QPDF& qpdf, StampKind kind, bool behind) {
  return {stamp_stream(qpdf, kind, behind, "0 g\n").getObjGen(), kind, behind};
}

// Runs the arrangement on object 3. With the default empty remove list, the stamps already on the
// page stay, which is what lets the tests stack several calls.
Status arrange(QPDF& qpdf, std::vector<NewStamp> stamps, std::vector<StampKind> remove = {}) {
  return arrange_page_stamps(qpdf, qpdf.getObject(3, 0), stamps, remove);
}

using Names = std::vector<std::string>;

}  // namespace

// Front stamps are drawn after the page's own content, so that content is enclosed in q and Q to
// keep its leftover graphics state from shifting or recolouring the stamp.
TEST(StampStreams, FrontStampsGetFreshWrappersAroundTheOwnContent) {
  ObjectDocument document = page_with_two_streams();
  QPDF& qpdf = document.qpdf();
  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::header, false)}));
  EXPECT_EQ(contents_of(qpdf), (Names{"q", "A", "B", "Q", "Header"}));
  // A copy of the ids, since the next call rebuilds the array.
  const auto first_wrappers = *page_content_ids(qpdf.getObject(3, 0));

  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::bates, false)}));
  EXPECT_EQ(contents_of(qpdf), (Names{"q", "A", "B", "Q", "Header", "Bates"}));
  const auto second = *page_content_ids(qpdf.getObject(3, 0));
  // In both arrays the wrappers sit at 0 and 3, around A and B. Differing ids show that the second
  // call made new wrapper objects rather than reusing the old ones.
  EXPECT_NE(second[0], first_wrappers[0]);
  EXPECT_NE(second[3], first_wrappers[3]);
}

// Stamps behind the content run before it and carry their own q and Q, so nothing has to be
// wrapped around A and B.
TEST(StampStreams, BehindStampsAndBackgroundsGoUnderWithoutWrappers) {
  ObjectDocument document = page_with_two_streams();
  QPDF& qpdf = document.qpdf();
  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::watermark, true)}));
  EXPECT_EQ(contents_of(qpdf), (Names{"Watermark/Behind", "A", "B"}));
  // No background exists yet, so this also checks that removing an absent kind is no error. The
  // background lands under the watermark although it was added later.
  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::background, true)}, {StampKind::background}));
  EXPECT_EQ(contents_of(qpdf), (Names{"Background/Behind", "Watermark/Behind", "A", "B"}));
  // A second background replaces the first; a header keeps the behind
  // watermark where it is.
  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::background, true), add(qpdf, StampKind::header, false)},
                      {StampKind::background}));
  // The wrappers appear with the first front stamp and enclose only the page's own streams; the
  // two stamps behind stay outside them.
  EXPECT_EQ(contents_of(qpdf), (Names{"Background/Behind", "Watermark/Behind", "q", "A", "B", "Q", "Header"}));
}

TEST(StampStreams, RemovingTheLastFrontStampDropsTheWrappers) {
  ObjectDocument document = page_with_two_streams();
  QPDF& qpdf = document.qpdf();
  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::header, false), add(qpdf, StampKind::watermark, false)}));
  // One front stamp is still left after this, so the wrappers have to remain.
  ASSERT_TRUE(arrange(qpdf, {}, {StampKind::header}));
  EXPECT_EQ(contents_of(qpdf), (Names{"q", "A", "B", "Q", "Watermark"}));
  ASSERT_TRUE(arrange(qpdf, {}, {StampKind::watermark}));
  // The list is exactly what the page started with, with no empty q and Q pair left over.
  EXPECT_EQ(contents_of(qpdf), (Names{"A", "B"}));
}

TEST(StampStreams, OnlyNamedKindsAreStamps) {
  ObjectDocument document = page_with_two_streams();
  QPDF& qpdf = document.qpdf();
  qpdf.getObject(3, 0).replaceKey("/Contents", QPDFObjectHandle::parse(&qpdf, "[4 0 R 6 0 R 5 0 R]"));
  // Three streams that are no stamps: one marked with a string, a number no object has, and a
  // wrapper, whose mark is a name but no stamp kind.
  EXPECT_FALSE(stamp_kind_of_stream(qpdf, QPDFObjGen(6, 0)));
  EXPECT_FALSE(stamp_kind_of_stream(qpdf, QPDFObjGen(99, 0)));
  EXPECT_FALSE(stamp_kind_of_stream(qpdf, wrap_stream(qpdf, "q")));
  EXPECT_EQ(stamp_kind_of_stream(qpdf, add(qpdf, StampKind::page_number, false).id), StampKind::page_number);

  ASSERT_TRUE(arrange(qpdf, {add(qpdf, StampKind::header, false)}, {StampKind::header}));
  // Asking to remove headers leaves the text-marked stream alone although its string reads
  // "Header". It counts as own content and is wrapped between A and B.
  EXPECT_EQ(contents_of(qpdf), (Names{"q", "A", "text-marked", "B", "Q", "Header"}));
}

TEST(StampStreams, ContentFormatAndCompression) {
  EXPECT_EQ(stamp_content(StampKind::background, "1 0 0 rg\n"),
            "/Artifact <</Type /Background>> BDC\nq\n1 0 0 rg\nQ\nEMC\n");
  // An empty body adds no blank line between q and Q. A page number is tagged with the subtype
  // Header, just as the text shows.
  EXPECT_EQ(stamp_content(StampKind::page_number, ""),
            "/Artifact <</Type /Pagination /Subtype /Header>> BDC\nq\nQ\nEMC\n");

  ObjectDocument document = page_with_two_streams();
  QPDF& qpdf = document.qpdf();
  QPDFObjectHandle small = stamp_stream(qpdf, StampKind::header, false, "0 g\n");
  // Four bytes of body are stored as they are, with no filter.
  EXPECT_FALSE(small.getDict().hasKey("/Filter"));
  std::string long_body;
  // Fifty equal lines of 56 bytes give 2800 bytes, long and repetitive enough to be stored
  // compressed.
  for (int i = 0; i < 50; ++i) long_body += "q 1 0 0 1 10 10 cm BT /QvF1 10 Tf 0 0 Td <0041> Tj ET Q\n";
  QPDFObjectHandle large = stamp_stream(qpdf, StampKind::watermark, true, long_body);
  EXPECT_EQ(large.getDict().getKey("/Filter").getName(), "/FlateDecode");
  EXPECT_EQ(large.getDict().getKey("/QvLayer").getName(), "/Behind");
  const Bytes decoded = decoded_stream_content(large);
  // Decoding gives back the body with its artifact marks and q and Q around it, not the bare body.
  EXPECT_EQ(std::string(decoded.begin(), decoded.end()), stamp_content(StampKind::watermark, long_body));
}
