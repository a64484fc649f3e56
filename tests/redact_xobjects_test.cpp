// Image and form XObjects drawn over redaction marks: painted or scrubbed
// copies under fresh names, originals left as they were, and what cannot be
// cleaned not drawn at all.

#include <gtest/gtest.h>

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/redacted_xobjects.h"
#include "pdf/rewrite/object_document.h"
#include "support/object_documents.h"
#include "support/fixtures.h"
#include "support/redaction_fixtures.h"

namespace {

// Two by two pixels at one byte each, so the four data bytes are exactly the whole image. The
// tests refer to it by object number: the extra objects given to one_page_pdf start at 5 and
// follow list order.
const std::string kGrayImage = stream_object(
    "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x10\x20\x30\x40");
// Covers 0 to 100 on both axes. An image placed by "50 0 0 50 10 10 cm" spans 10 to 60 and lies
// inside it; one moved to x = 200 is clear of it.
const MarkRect kMark{0, 0, 100, 100};

// The entries go into the dictionary as they stand and nothing is added, so a test that leaves out
// /BBox or /Resources really gets a form without them.
std::string form(const std::string& entries, const std::string& content) {
  return stream_object("/Type /XObject /Subtype /Form " + entries, content);
}

TEST(RedactedXObjects, AnImageDrawnTwiceIsCopiedOnlyWhereMarked) {
  const ScrubRun run = scrub_pdf(
      one_page_pdf("q 50 0 0 50 10 10 cm /Im1 Do Q q 50 0 0 50 200 10 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
                   {kGrayImage}),
      {{0, {kMark}}});
  // Counts drawings, not image objects: of the two uses of /Im1 only the one at x 10 to 60 meets
  // the mark.
  EXPECT_EQ(run.stats.images_painted, 1u);
  const std::string content = page_content(run.saved, 0);
  EXPECT_NE(content.find("/QvRdx"), std::string::npos) << content;
  EXPECT_NE(content.find("/Im1 Do"), std::string::npos) << content;
  const std::string resources = page_entry(run.saved, 0, "/Resources");
  // The second drawing still uses the old name, so the entry has to stay and still point at object
  // 5.
  EXPECT_NE(resources.find("/Im1 5 0 R"), std::string::npos) << resources;
}

TEST(RedactedXObjects, AnImageThatCannotBePaintedIsNotDrawn) {
  // The data is not a JPEG 2000 stream, so there are no pixels to paint over.
  const std::string jpx = stream_object(
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode",
      "????");
  const ScrubRun run =
      scrub_pdf(one_page_pdf("q 50 0 0 50 10 10 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>", {jpx}), {{0, {kMark}}});
  EXPECT_EQ(run.stats.images_removed, 1u);
  // Only the "Do" goes. The q, cm and Q around it stay, which keeps the graphics state balanced.
  EXPECT_EQ(page_content(run.saved, 0), "q\n50 0 0 50 10 10 cm\nQ\n");
  // With no drawing left that names it, the entry goes too; otherwise the unredacted image could
  // still be reached from the page.
  EXPECT_EQ(page_entry(run.saved, 0, "/Resources"), "<< /XObject << >> >>");
}

TEST(RedactedXObjects, FormsThatCannotBeScrubbedAreNotDrawn) {
  // A form that draws itself: the copy's inner "Do" is dropped.
  const ScrubRun self = scrub_pdf(
      one_page_pdf("/Fm1 Do", "<< /XObject << /Fm1 5 0 R >> >>",
                   {form("/Resources << /XObject << /Fm1 5 0 R >> >>", "0 0 1 1 re S /Fm1 Do")}),
      {{0, {{10, 10, 20, 20}}}});
  const std::string page = page_content(self.saved, 0);
  ASSERT_NE(page.find("/QvRdx"), std::string::npos) << page;

  // Content that does not decode, over a mark.
  const std::string undecodable = form("/BBox [0 0 50 50] /Filter /FlateDecode", "not deflate");
  const ScrubRun broken =
      scrub_pdf(one_page_pdf("/Fm1 Do", "<< /XObject << /Fm1 5 0 R >> >>", {undecodable}), {{0, {kMark}}});
  // The "Do" was the page's only operator, so nothing remains.
  EXPECT_EQ(page_content(broken.saved, 0), "");
  // The same form away from every mark is not even read.
  const ScrubRun away = scrub_pdf(one_page_pdf("/Fm1 Do", "<< /XObject << /Fm1 5 0 R >> >>", {undecodable}),
                                  {{0, {{200, 100, 250, 150}}}});
  // No line end after "Do", unlike rewritten content such as "q\n...Q\n" above: the page kept its
  // stream as it was.
  EXPECT_EQ(page_content(away.saved, 0), "/Fm1 Do");
}

TEST(RedactedXObjects, TwelveLevelsOfFormsAreScrubbedAndTheThirteenthIsDropped) {
  // Forms 5..17, each drawing the next; the innermost draws a rectangle.
  std::vector<std::string> forms;
  for (int level = 0; level < 13; ++level) {
    // Level 0 is object 5 and names 6; level 11 is object 16 and names 17, the rectangle.
    const int next = 5 + level + 1;
    forms.push_back(level < 12 ? form("/Resources << /XObject << /Fm " + std::to_string(next) + " 0 R >> >>", "/Fm Do")
                               : form("", "10 10 5 5 re f"));
  }
  const ScrubRun run =
      scrub_pdf(one_page_pdf("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", forms), {{0, {{0, 0, 50, 50}}}});
  // Twelve copies, each drawing the next; the twelfth no longer draws the
  // thirteenth form, which is saved nowhere.
  auto document = load_for_rewrite(shared_bytes(run.saved), std::nullopt);
  ASSERT_TRUE(document);
  QPDFObjectHandle page = document->qpdf().getAllPages()[0];
  QPDFObjectHandle resources = page.getKey("/Resources");
  int copies = 0;
  // Follows the chain from the page down: each copy's resources name the next copy, and the walk
  // ends at the first resources without a fresh name.
  for (;;) {
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    std::string copy_name;
    for (const std::string& name : xobjects.getKeys()) {
      if (name.starts_with("/QvRdx")) copy_name = name;
    }
    if (copy_name.empty()) break;
    ++copies;
    QPDFObjectHandle copy = xobjects.getKey(copy_name);
    resources = copy.getDict().getKey("/Resources");
    // The twelfth copy's only operator was the "Do" of the thirteenth form, so its content must be
    // empty.
    if (copies == 12) {
      const Bytes content = decoded_stream_content(copy);
      EXPECT_EQ(std::string(content.begin(), content.end()), "");
    }
  }
  EXPECT_EQ(copies, 12);
  EXPECT_EQ(run.saved.find("10 10 5 5 re f"), std::string::npos);
}

TEST(RedactedXObjects, AFormWithoutResourcesGetsTheCallersWithTheImageCopy) {
  const ScrubRun run = scrub_pdf(
      one_page_pdf("/Fm1 Do", "<< /XObject << /Fm1 5 0 R /Im1 6 0 R >> >>",
                   {form("", "q 50 0 0 50 10 10 cm /Im1 Do Q"), kGrayImage}),
      {{0, {kMark}}});
  EXPECT_EQ(run.stats.images_painted, 1u);
  const std::string resources = page_entry(run.saved, 0, "/Resources");
  // The page draws the form copy only; the copy carries resources with the
  // image copy and without the original image.
  EXPECT_EQ(resources.find("/Fm1"), std::string::npos) << resources;
  // The image was named only inside the form, never by the page's own content, so the page has no
  // use for the entry.
  EXPECT_EQ(resources.find("/Im1"), std::string::npos) << resources;
  auto document = load_for_rewrite(shared_bytes(run.saved), std::nullopt);
  ASSERT_TRUE(document);
  QPDFObjectHandle page = document->qpdf().getAllPages()[0];
  QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
  // The next line dereferences the first key, which needs a non-empty set.
  ASSERT_EQ(xobjects.getKeys().size(), 1u);
  QPDFObjectHandle copy = xobjects.getKey(*xobjects.getKeys().begin());
  // For an indirect object unparse gives just the reference, so the searches below rely on the
  // resources being written directly in the copy's dictionary.
  const std::string copy_resources = copy.getDict().getKey("/Resources").unparse();
  EXPECT_NE(copy_resources.find("/QvRdx"), std::string::npos) << copy_resources;
  EXPECT_EQ(copy_resources.find("/Im1"), std::string::npos) << copy_resources;
}

TEST(RedactedXObjects, PagesSharingAFormGetCopiesOfTheirOwn) {
  // Objects are numbered from 1 in list order: both pages share content stream 5 and form 6.
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /Fm1 6 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /Fm1 6 0 R >> >> /Contents 5 0 R >>",
      stream_object("", "/Fm1 Do"),
      form("/BBox [0 0 300 200]", "10 10 20 20 re f 100 100 20 20 re f"),
  });
  const ScrubRun run = scrub_pdf(pdf, {{0, {kMark}}, {1, {kMark}}});
  // One path per page: the rectangle from 10 to 30 is under the mark, while the one from 100 to
  // 120 merely touches its corner.
  EXPECT_EQ(run.stats.paths, 2u);
  const std::string first = page_entry(run.saved, 0, "/Resources");
  const std::string second = page_entry(run.saved, 1, "/Resources");
  // Even with equal marks, the two pages do not end up with the same resources.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find("/Fm1"), std::string::npos);
  EXPECT_EQ(second.find("/Fm1"), std::string::npos);
}

TEST(RedactedXObjects, NamesUsedAndFreshNames) {
  // A name counts only as the operand of "Do": the integer operand and the name given to "Tj" are
  // both passed over. Names keep their leading slash.
  EXPECT_EQ(xobject_names_used({{"Do", {QPDFObjectHandle::newName("/A")}, "/A Do"},
                                {"Do", {QPDFObjectHandle::newInteger(1)}, "1 Do"},
                                {"Tj", {QPDFObjectHandle::newName("/B")}, "/B Tj"}}),
            (std::set<std::string>{"/A"}));
}

}  // namespace
