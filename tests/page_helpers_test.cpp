// Page attributes at the object level: inheritance, the visible box and
// rotation, content-stream lists and resources.

#include <gtest/gtest.h>

#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"
#include "support/object_documents.h"

namespace {

// A document whose one page (object 4) has the given entries, under an
// intermediate node (3) and the root (2) with theirs.
ObjectDocument one_page(const std::string& page, const std::string& node = "", const std::string& root = "",
                        std::vector<AssembledObject> more = {}) {
  // The numbers 1 to 4 are taken, so objects passed in "more" need others; a fourth element makes
  // one a stream. The page, node and root texts are pasted into the dictionaries, and an empty one
  // leaves that level without the attribute.
  std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + root + " >>"},
      {3, 0, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 " + node + " >>"},
      {4, 0, "<< /Type /Page /Parent 3 0 R " + page + " >>"}};
  objects.insert(objects.end(), more.begin(), more.end());
  return load_objects(objects);
}

// Fits documents from one_page, where the page is object 4. The handle belongs to the document,
// which must stay alive while it is used.
QPDFObjectHandle page_of(ObjectDocument& document) { return document.qpdf().getObject(4, 0); }

}  // namespace

TEST(PageGeometry, BoxAndRotationFromThePageAndItsAncestors) {
  // The page, node and root texts go to one_page. A bad value on the page ends the search: the
  // three-number MediaBox gives the default 612 x 792, not the root's 50 x 60, and /Ninety gives
  // 0, not the node's 90. The expected rotations are the angle brought into 0 to 359 and then down
  // to a multiple of 90: -45 becomes 315 and then 270, 135 becomes 90. The CropBox is cut to the
  // MediaBox on each side, so -50 becomes 0 and 500 becomes 200.
  struct Case {
    std::string name, page, node, root;
    PdfBox box;
    uint32_t rotation;
  } cases[] = {
      {"no MediaBox anywhere", "", "", "", {0, 0, 612, 792}, 0},
      {"MediaBox inherited from the root", "", "", "/MediaBox [0 0 300 400]", {0, 0, 300, 400}, 0},
      {"the nearest ancestor wins", "", "/MediaBox [0 0 100 200]", "/MediaBox [0 0 300 400]", {0, 0, 100, 200}, 0},
      {"corners swapped", "/MediaBox [612 792 0 0]", "", "", {0, 0, 612, 792}, 0},
      {"CropBox larger than the MediaBox is clipped", "/MediaBox [0 0 200 200] /CropBox [-50 -50 500 150]", "", "",
       {0, 0, 200, 150}, 0},
      {"inherited CropBox", "/MediaBox [0 0 200 200]", "/CropBox [10 20 30 40]", "", {10, 20, 30, 40}, 0},
      {"three numbers count as no MediaBox", "/MediaBox [0 0 200]", "", "/MediaBox [0 0 50 60]", {0, 0, 612, 792},
       0},
      {"a name counts as 0", "/MediaBox [0 /Zero 200 300]", "", "", {0, 0, 200, 300}, 0},
      {"reals and a referenced array", "/MediaBox 9 0 R", "", "", {0.5f, 0, 100.25f, 50}, 0},
      {"Rotate from the root", "", "", "/Rotate 270", {0, 0, 612, 792}, 270},
      {"Rotate 450", "/Rotate 450", "", "", {0, 0, 612, 792}, 90},
      {"Rotate -90", "/Rotate -90", "", "", {0, 0, 612, 792}, 270},
      {"Rotate 45", "/Rotate 45", "", "", {0, 0, 612, 792}, 0},
      {"Rotate 135", "/Rotate 135", "", "", {0, 0, 612, 792}, 90},
      {"Rotate -45", "/Rotate -45", "", "", {0, 0, 612, 792}, 270},
      {"Rotate as a real", "/Rotate 180.9", "", "", {0, 0, 612, 792}, 180},
      {"Rotate as a name", "/Rotate /Ninety", "/Rotate 90", "", {0, 0, 612, 792}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectDocument document = one_page(c.page, c.node, c.root, {{9, 0, "[0.5 0 100.25 50]"}});
    const PageGeometry geometry = page_geometry(page_of(document));
    EXPECT_EQ(geometry.box, c.box);
    EXPECT_EQ(geometry.rotation, c.rotation);
  }
}

TEST(PageGeometry, InheritanceStopsAtDeepOrLoopingParentChains) {
  // 70 intermediate nodes between the page and the MediaBox: too deep.
  std::vector<AssembledObject> objects = {{1, 0, "<< /Type /Catalog /Pages 100 0 R >>"},
                                          {100, 0, "<< /Type /Pages /Kids [] /Count 0 /MediaBox [0 0 1 1] >>"}};
  // Objects 101 to 170 each point to the number below, so from page 200 the way up is 170, 169 and
  // so on to 100, 71 steps to the MediaBox.
  for (int i = 0; i < 70; ++i) {
    objects.push_back({101 + i, 0, "<< /Type /Pages /Parent " + std::to_string(100 + i) + " 0 R >>"});
  }
  objects.push_back({200, 0, "<< /Type /Page /Parent 170 0 R /Rotate 90 >>"});
  // A page whose parent is its own parent.
  objects.push_back({300, 0, "<< /Type /Pages /Parent 300 0 R >>"});
  objects.push_back({301, 0, "<< /Type /Page /Parent 300 0 R >>"});
  ObjectDocument document = load_objects(objects);

  QPDFObjectHandle deep = document.qpdf().getObject(200, 0);
  EXPECT_FALSE(inherited_page_attribute(deep, "/MediaBox"));
  EXPECT_EQ(page_geometry(deep).box, (PdfBox{0, 0, 612, 792}));
  // The page's own entries are looked at too, so the depth of its parents does not matter here.
  EXPECT_TRUE(inherited_page_attribute(deep, "/Rotate"));
  // 64 ancestors up is still found.
  EXPECT_TRUE(inherited_page_attribute(document.qpdf().getObject(164, 0), "/MediaBox"));
  // From 164 to 100 is 64 steps, from 165 it is 65, which fixes the limit exactly.
  EXPECT_FALSE(inherited_page_attribute(document.qpdf().getObject(165, 0), "/MediaBox"));
  // Object 300 leads back to itself, so a search without a limit would never return.
  EXPECT_FALSE(inherited_page_attribute(document.qpdf().getObject(301, 0), "/MediaBox"));

  // What is found is the value as stored: a reference stays a reference.
  ObjectDocument shared = one_page("", "/Resources 9 0 R", "", {{9, 0, "<< /Font << >> >>"}});
  auto resources = inherited_page_attribute(page_of(shared), "/Resources");
  ASSERT_TRUE(resources);
  // A direct copy would have the object number 0, so this tells the reference from its contents.
  EXPECT_EQ(resources->getObjGen(), QPDFObjGen(9, 0));
}

TEST(PageContent, ContentStreamIdsOfEveryForm) {
  struct Case {
    std::string name, contents;
    std::vector<QPDFObjGen> ids;
  } cases[] = {
      {"one reference", "/Contents 10 0 R", {QPDFObjGen(10, 0)}},
      {"an array: only its references", "/Contents [10 0 R (junk) 11 0 R 5]", {QPDFObjGen(10, 0), QPDFObjGen(11, 0)}},
      {"a reference to an array", "/Contents 12 0 R", {QPDFObjGen(10, 0), QPDFObjGen(11, 0)}},
      {"no Contents", "", {}},
      {"a number", "/Contents 7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Objects 10 and 11 are streams and 12 is a plain array of them, so the same list must come
    // out whether the array is direct or referenced.
    ObjectDocument document = one_page(
        c.contents, "", "",
        {{10, 0, "<< >>", "q Q"}, {11, 0, "<< >>", "q Q"}, {12, 0, "[10 0 R 11 0 R]"}});
    auto ids = page_content_ids(page_of(document));
    // A page with no /Contents, or with a number there, is a success with an empty list; only the
    // two cases at the end of this test are errors.
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, c.ids);
  }

  ObjectDocument document = one_page("/Contents 10 0 R", "", "", {{10, 0, "<< >>", "q Q"}, {11, 0, "<< >>", "Q"}});
  // Content streams are drawn in list order, so putting 11 before 10 checks that the order given
  // is kept and that 11 joins the single stream the page had.
  ASSERT_TRUE(set_page_contents(page_of(document), {QPDFObjGen(11, 0), QPDFObjGen(10, 0)}));
  EXPECT_EQ(page_content_ids(page_of(document)).value(), (std::vector<QPDFObjGen>{QPDFObjGen(11, 0), QPDFObjGen(10, 0)}));
  // An empty list leaves an empty array behind; the key is not removed.
  ASSERT_TRUE(set_page_contents(page_of(document), {}));
  EXPECT_TRUE(page_of(document).getKey("/Contents").isArray());
  EXPECT_EQ(page_of(document).getKey("/Contents").getArrayNItems(), 0);

  // A reference that leads nowhere is an error, not "no content": callers
  // that must know a page's content (redaction) cannot treat it as empty.
  ObjectDocument broken = one_page("/Contents 40 0 R");
  auto unfollowable = page_content_ids(page_of(broken));
  ASSERT_FALSE(unfollowable);
  EXPECT_EQ(unfollowable.error().code, "PDF_REWRITE_FAILED");

  auto not_a_page = page_content_ids(QPDFObjectHandle::newInteger(4));
  ASSERT_FALSE(not_a_page);
  EXPECT_EQ(not_a_page.error().code, "PDF_REWRITE_FAILED");
}

TEST(PageContent, ResourcesAreChangedWhereTheyLive) {
  // Two pages sharing one resource dictionary by reference: an added font
  // shows on both.
  ObjectDocument shared = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                        {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                        {3, 0, "<< /Type /Page /Parent 2 0 R /Resources 9 0 R >>"},
                                        {4, 0, "<< /Type /Page /Parent 2 0 R /Resources 9 0 R >>"},
                                        {9, 0, "<< /XObject 10 0 R /Font << /F1 11 0 R >> >>"},
                                        {10, 0, "<< >>"},
                                        {11, 0, "<< /Type /Font >>"}});
  QPDF& qpdf = shared.qpdf();
  QPDFObjectHandle font = qpdf.getObject(11, 0);
  ASSERT_TRUE(set_page_resource(qpdf.getObject(3, 0), "/Font", "/QvF1", font));
  // The font was set through page 3 and is read through page 4, which works only if object 9 was
  // changed and not a copy.
  EXPECT_EQ(qpdf.getObject(4, 0).getKey("/Resources").getKey("/Font").getKey("/QvF1").getObjGen(), font.getObjGen());
  EXPECT_TRUE(qpdf.getObject(4, 0).getKey("/Resources").getKey("/Font").hasKey("/F1"));
  // A category held by reference is changed in place.
  ASSERT_TRUE(set_page_resource(qpdf.getObject(4, 0), "/XObject", "/QvIm1", font));
  // Object 10 is fetched directly, so a fresh dictionary put in object 9 would not pass.
  EXPECT_TRUE(qpdf.getObject(10, 0).hasKey("/QvIm1"));
  // A missing category is created.
  ASSERT_TRUE(set_page_resource(qpdf.getObject(3, 0), "/ExtGState", "/QvGS1", QPDFObjectHandle::newDictionary()));
  EXPECT_TRUE(qpdf.getObject(9, 0).getKey("/ExtGState").hasKey("/QvGS1"));

  // A page without resources of its own gets a copy of its parent's; the
  // parent's stay as they were.
  ObjectDocument inherited = one_page("", "/Resources << /Font << /F1 11 0 R >> >>", "",
                                      {{11, 0, "<< /Type /Font >>"}});
  QPDFObjectHandle page = page_of(inherited);
  ASSERT_TRUE(set_page_resource(page, "/Font", "/QvF2", QPDFObjectHandle::newName("/Placeholder")));
  EXPECT_TRUE(page.getKey("/Resources").getKey("/Font").hasKey("/F1"));
  EXPECT_TRUE(page.getKey("/Resources").getKey("/Font").hasKey("/QvF2"));
  // The nested /Font must be copied too: with only the outer dictionary copied, both would share
  // it and /QvF2 would show up in the parent.
  EXPECT_FALSE(inherited.qpdf().getObject(3, 0).getKey("/Resources").getKey("/Font").hasKey("/QvF2"));

  // Nothing to inherit: a new empty dictionary.
  ObjectDocument bare = one_page("");
  auto resources = page_resources_mut(page_of(bare));
  ASSERT_TRUE(resources);
  EXPECT_TRUE(resources->isDictionary());
  // The dictionary has to be stored in the page as well as returned, or changes made through it
  // would be lost.
  EXPECT_TRUE(page_of(bare).getKey("/Resources").isDictionary());

  // A resource reference that leads to no dictionary.
  ObjectDocument broken = one_page("/Resources 9 0 R", "", "", {{9, 0, "[1 2 3]"}});
  // An array where resources should be is refused with an error, not replaced by a new dictionary.
  auto refused = set_page_resource(page_of(broken), "/Font", "/F9", QPDFObjectHandle::newNull());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PDF_REWRITE_FAILED");
}
