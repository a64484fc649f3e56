// Listing annotations at object level: which annotations are listed and
// how each field of the listing is read.

#include <gtest/gtest.h>

#include <stdexcept>

#include "pdf/annotate/annotation_listing.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/form_fixtures.h"
#include "support/object_documents.h"

namespace {

// The listing of one Letter page whose /Annots holds the given entries
// (object texts); entries may refer to objects from 10 on.
std::vector<AnnotationInfo> list_page(const std::string& annots, std::vector<AssembledObject> objects = {}) {
  // The fixed skeleton goes in front of the caller's objects: catalog 1, page tree 2 and page 3.
  // The annots text is pasted between the array brackets, so an entry can be a reference such as
  // "10 0 R" or a dictionary written in place.
  objects.insert(objects.begin(), {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                   {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots +
                                              "] >>"}});
  // The document is held in a local until the listing has been built from its QPDF object.
  auto document = load_objects(objects);
  return list_annotations(document.qpdf());
}

// Puts the entries into object 10 and lists it as the page's sole annotation. A count other than
// one throws with the entries in the message, so a check on a single field can't read from an
// empty list or hide an annotation that was dropped.
AnnotationInfo only(const std::string& entries) {
  auto list = list_page("10 0 R", {{10, 0, "<< /Type /Annot " + entries + " >>"}});
  if (list.size() != 1) throw std::runtime_error("not listed: " + entries);
  return list.front();
}

}  // namespace

TEST(AnnotationListing, ListsWhatTheProgramCanShow) {
  // Seven entries go in and two come out, in /Annots order: the polygon and the square written in
  // place. The link, the popup and the widget are left out, as are object 14, which has no
  // /Subtype, and object 15, whose /Rect has three numbers instead of four.
  const auto list = list_page(
      "10 0 R << /Subtype /Square /Rect [0 0 10 10] >> 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R",
      {{10, 0, "<< /Subtype /Polygon /Rect [0 0 10 10] >>"},
       {11, 0, "<< /Subtype /Link /Rect [0 0 10 10] >>"},
       {12, 0, "<< /Subtype /Popup /Rect [0 0 10 10] >>"},
       {13, 0, "<< /Subtype /Widget /Rect [0 0 10 10] >>"},
       {14, 0, "<< /Rect [0 0 10 10] >>"},
       {15, 0, "<< /Subtype /Square /Rect [0 0 10] >>"}});
  ASSERT_EQ(list.size(), 2u);
  // A subtype without a kind of its own is still listed, as "other" with its PDF name, but it
  // can't be edited.
  EXPECT_EQ(list[0].kind, AnnotationKind::other);
  EXPECT_EQ(list[0].subtype, "Polygon");
  EXPECT_EQ(list[0].id, "10 0");
  EXPECT_FALSE(list[0].editable);
  // This square is a dictionary inside the array, so it has no object number by which a later
  // command could name it. That makes it read-only, although a square is otherwise an editable
  // kind.
  EXPECT_EQ(list[1].id, "");
  EXPECT_FALSE(list[1].editable);
}

TEST(AnnotationListing, ReadsKindsColoursAndMeasures) {
  // Arrow and line share the subtype /Line; the line endings in /LE decide. One real ending makes
  // an arrow, while two /None or no /LE at all give a plain line.
  EXPECT_EQ(only("/Subtype /Line /Rect [0 0 1 1] /LE [/None /OpenArrow]").kind, AnnotationKind::arrow);
  EXPECT_EQ(only("/Subtype /Line /Rect [0 0 1 1] /LE [/None /None]").kind, AnnotationKind::line);
  EXPECT_EQ(only("/Subtype /Line /Rect [0 0 1 1]").kind, AnnotationKind::line);
  // A /Rect may name its corners in either order; both spellings cover x 50 to 100 and y 20 to
  // 200.
  EXPECT_EQ(only("/Subtype /Square /Rect [100 200 50 20]").rect, only("/Subtype /Square /Rect [50 20 100 200]").rect);

  // For free text the text colour comes from the "rg" operator in /DA, and /C is the fill behind
  // it. With other kinds /C is the main colour, so the two must not be swapped.
  const auto free_text = only("/Subtype /FreeText /Rect [0 0 1 1] /DA (/Helv 14 Tf 1 0 0 rg) /C [0 0 1]");
  EXPECT_EQ(free_text.font_size, 14);
  EXPECT_EQ(free_text.color, "#ff0000");
  EXPECT_EQ(free_text.fill, "#0000ff");
  // Operators in /DA are found in either order. Grey 0.5 becomes 0.5 * 255 = 127.5, rounded to
  // 128, which is hex 80 in each channel. A font size of 0 is replaced by 12.
  const auto gray = only("/Subtype /FreeText /Rect [0 0 1 1] /DA (0.5 g /Helv 0 Tf)");
  EXPECT_EQ(gray.font_size, 12);
  EXPECT_EQ(gray.color, "#808080");
  EXPECT_EQ(only("/Subtype /FreeText /Rect [0 0 1 1]").color, "#000000");

  // The bit of value 2 in /F hides an annotation, whatever other bits are set: 34 is 32 + 2 and so
  // hidden, while 4 lacks that bit.
  for (const auto& [flags, hidden] : std::vector<std::pair<std::string, bool>>{{"34", true}, {"2", true}, {"4", false}}) {
    EXPECT_EQ(only("/Subtype /Square /Rect [0 0 1 1] /F " + flags).hidden, hidden) << flags;
  }
  // Opacity is clamped to the range 0 to 1, and a missing /CA means fully opaque.
  for (const auto& [ca, opacity] : std::vector<std::pair<std::string, float>>{{"/CA 1.5", 1}, {"/CA -0.2", 0}, {"", 1}}) {
    EXPECT_EQ(only("/Subtype /Square /Rect [0 0 1 1] " + ca).opacity, opacity) << ca;
  }
  // The width is the third number of /Border unless /BS has a /W, which wins (2 over 3). With
  // neither it is 1. A highlight has no outline, so its width stays 0 even when /BS is present.
  EXPECT_EQ(only("/Subtype /Square /Rect [0 0 1 1] /Border [0 0 3]").width, 3);
  EXPECT_EQ(only("/Subtype /Square /Rect [0 0 1 1] /Border [0 0 3] /BS << /W 2 >>").width, 2);
  EXPECT_EQ(only("/Subtype /Square /Rect [0 0 1 1]").width, 1);
  EXPECT_EQ(only("/Subtype /Highlight /Rect [0 0 1 1] /BS << /W 2 >>").width, 0);

  // Eight numbers make one quadrilateral, so the last four of these twelve are dropped. PDF
  // measures y upwards and the listing downwards from the top of the 792 point page: the top edge
  // 700 becomes 792 - 700 = 92, and the height is 700 - 690 = 10.
  const auto marked = only("/Subtype /Highlight /Rect [0 0 1 1] /QuadPoints [10 700 60 700 10 690 60 690 1 2 3 4]");
  ASSERT_EQ(marked.quads.size(), 1u);
  EXPECT_EQ(marked.quads[0], (Rect{10, 92, 50, 10}));
  // The fifth number has no partner and is dropped, which leaves two points; the second has y =
  // 792 - 20 = 772. An empty stroke is kept as an empty stroke, so positions in the list still
  // match /InkList.
  const auto ink = only("/Subtype /Ink /Rect [0 0 1 1] /InkList [[10 10 20 20 5] []]");
  ASSERT_EQ(ink.ink.size(), 2u);
  EXPECT_EQ(ink.ink[0].size(), 2u);
  EXPECT_EQ(ink.ink[0][1].y, 772);
  EXPECT_TRUE(ink.ink[1].empty());

  // A stamp with a standard name is text. The name /Signature, or no name at all, marks it as an
  // image stamp, and a missing name is also reported as no stamp text.
  const auto approved = only("/Subtype /Stamp /Rect [0 0 1 1] /Name /Approved");
  EXPECT_EQ(approved.stamp, "Approved");
  EXPECT_FALSE(approved.image);
  EXPECT_TRUE(only("/Subtype /Stamp /Rect [0 0 1 1] /Name /Signature").image);
  EXPECT_TRUE(only("/Subtype /Stamp /Rect [0 0 1 1]").image);
  EXPECT_EQ(only("/Subtype /Stamp /Rect [0 0 1 1]").stamp, std::nullopt);
}

TEST(AnnotationListing, TheCommandListsTheFormFixturesSquareButNoWidget) {
  const auto dir = fresh_test_dir("annotate-list");
  const auto file = write_fixture(dir / "form.pdf", make_form_pdf());
  // The first document opened in a run gets the number 1. Number 7 was never handed out, which
  // tests the error path.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("list", "pdf_annotate_list", {{"doc", 1}}),
                               request("missing", "pdf_annotate_list", {{"doc", 7}})});
  ASSERT_TRUE(run.reply("list").contains("ok")) << run.reply("list").dump();
  // The complete array is compared as text, so a listed widget or an extra field would fail here
  // just as a wrong value would.
  EXPECT_EQ(run.reply("list")["ok"].dump(),
            DriverJson::parse(R"([{"id":"23 0","page":0,"kind":"square","subtype":"Square",
              "rect":{"x":400,"y":592,"w":100,"h":100},"color":"#0000ff","fill":null,"opacity":1,"width":1,
              "quads":[],"ink":[],"line":null,"contents":"","author":null,"modified":null,"fontSize":12,
              "stamp":null,"image":false,"editable":true,"hidden":false}])")
                .dump());
  EXPECT_EQ(run.reply("missing")["err"]["code"], "DOCUMENT_NOT_FOUND");
}
