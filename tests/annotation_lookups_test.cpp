// The object-level look-ups shared by changing and deleting annotations:
// which appearance streams count as generated and go with an annotation,
// and on which page an annotation id is listed.

#include <gtest/gtest.h>

#include "pdf/annotate/find_annotation.h"
#include "pdf/annotate/generated_appearances.h"
#include "support/object_documents.h"

namespace {

// Two Letter pages: page 0 (object 3) lists 10 0 R; page 1 (object 4) has
// its /Annots behind a reference (object 5). Further objects from 10 on.
ObjectDocument two_pages(std::vector<AssembledObject> objects, const std::string& second_page_annots) {
  // Objects 1 to 5 come first and the caller's follow. Callers have to define object 10, because
  // page 0 refers to it. The text for object 5 may be anything, including something that is not an
  // array.
  objects.insert(objects.begin(),
                 {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                  {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>"},
                  {4, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>"},
                  {5, 0, second_page_annots}});
  return load_objects(objects);
}

// The fourth member is the stream data, and its presence is what makes the object a stream;
// entries with three members are plain objects. The content itself is of no interest to these
// tests.
AssembledObject stream(int number, const std::string& dict, int generation = 0) {
  return {number, generation, dict, std::string("0 0 m")};
}

// QPDF answers with a null object when the number or generation does not exist, which is how the
// tests below recognise a deleted stream.
QPDFObjectHandle object(ObjectDocument& document, int number, int generation = 0) {
  return document.qpdf().getObject(number, generation);
}

}  // namespace

TEST(GeneratedAppearances, OnlyStreamsCarryingTheMarkerCount) {
  // Object 23 carries the marker but is a plain dictionary, and object 24 has generation 2. They
  // separate "has the marker" from "is a stream" and the object number from the full id.
  auto document = two_pages({{10, 0, "<< /Subtype /Square /Rect [0 0 1 1] >>"},
                             stream(20, "<< /QVAP true >>"),
                             stream(21, "<< /QVAP false >>"),
                             stream(22, "<< /Subtype /Form >>"),
                             {23, 0, "<< /QVAP true >>"},
                             stream(24, "<< /QVAP true >>", 2)},
                            "[]");
  struct Case {
    ObjectId id;
    bool generated;
  };
  // It is the presence of /QVAP that counts, not its value, so stream 21 with "false" is generated
  // too. The generation has to match: 24 2 is found, 24 0 and 20 1 are not. Numbers that can't
  // exist, such as 0 or 4000000000, which is more than an int holds, have to give a plain "no".
  for (const Case& c : {Case{{20, 0}, true}, Case{{21, 0}, true}, Case{{22, 0}, false}, Case{{23, 0}, false},
                        Case{{24, 2}, true}, Case{{24, 0}, false}, Case{{20, 1}, false}, Case{{99, 0}, false},
                        Case{{0, 0}, false}, Case{{4000000000u, 0}, false}}) {
    EXPECT_EQ(is_generated_appearance(document.qpdf(), c.id), c.generated)
        << c.id.number << " " << c.id.generation;
  }
}

TEST(GeneratedAppearances, DeletingRemovesOnlyMarkedStreamsNamedDirectly) {
  // Annotation 10 reaches its appearances through a separate dictionary, object 30, while
  // annotation 11 has its /AP in place. Under 11 the /N entry is a dictionary of states, which
  // puts stream 23 one level deeper than stream 24.
  auto document = two_pages(
      {{10, 0, "<< /Subtype /Square /Rect [0 0 1 1] /AP 30 0 R >>"},
       {30, 0, "<< /N 20 0 R /D 21 0 R /R 22 0 R >>"},
       stream(20, "<< /QVAP true >>"),
       stream(21, "<< /QVAP true >>"),
       stream(22, "<< /Subtype /Form >>"),
       {11, 0, "<< /Subtype /Square /Rect [0 0 1 1] /AP << /N << /On 23 0 R >> /D 24 0 R >> >>"},
       stream(23, "<< /QVAP true >>"),
       stream(24, "<< /QVAP true >>")},
      "[11 0 R]");

  // Of the three streams named in object 30, the two with the marker go and the unmarked one
  // stays. The references to them are left behind, so a caller that keeps the annotation has to
  // replace its /AP itself.
  delete_generated_appearances(document.qpdf(), object(document, 10));
  EXPECT_TRUE(object(document, 20).isNull());
  EXPECT_TRUE(object(document, 21).isNull());
  EXPECT_TRUE(object(document, 22).isStream()) << "the file's own appearance stays";
  EXPECT_EQ(object(document, 10).getKey("/AP").unparse(), "30 0 R") << "the dictionary is not changed";
  EXPECT_EQ(object(document, 30).getKey("/N").unparse(), "20 0 R");

  // Stream 23 has the marker but sits under the state /On, so it survives, while 24, named
  // directly by /D, is removed.
  delete_generated_appearances(document.qpdf(), object(document, 11));
  EXPECT_TRUE(object(document, 23).isStream()) << "appearance states are not searched";
  EXPECT_TRUE(object(document, 24).isNull());

  // No /AP, or one that is no dictionary: nothing to do.
  delete_generated_appearances(document.qpdf(), QPDFObjectHandle::parse("<< /Subtype /Square >>"));
  // The text contains a reference, so it has to be parsed with the document as context. Object 22
  // is a stream, and its own dictionary must not be searched as if it were /AP.
  delete_generated_appearances(document.qpdf(), QPDFObjectHandle::parse(&document.qpdf(), "<< /AP 22 0 R >>"));
  EXPECT_TRUE(object(document, 22).isStream());
}

TEST(FindAnnotation, FirstPageListingExactlyThatReference) {
  // Object 10 is listed on both pages, so the result depends on the page order. The entry written
  // in place comes first in the second array; it has no id and must be skipped without ending the
  // search.
  auto document = two_pages({{10, 0, "<< /Subtype /Text /Rect [0 0 1 1] >>"},
                             {11, 0, "<< /Subtype /Text /Rect [0 0 1 1] >>"},
                             {12, 1, "<< /Subtype /Text /Rect [0 0 1 1] >>"}},
                            "[<< /Subtype /Text /Rect [0 0 1 1] >> 11 0 R 10 0 R 12 1 R]");
  struct Case {
    ObjectId id;
    std::optional<uint32_t> page;
  };
  // Object 10 is reported on page 0, although page 1 lists it as well. A wrong generation finds
  // nothing (12 0 and 10 1), nor does an existing object that no page lists as an annotation, such
  // as page object 3.
  for (const Case& c : {Case{{10, 0}, 0u}, Case{{11, 0}, 1u}, Case{{12, 1}, 1u}, Case{{12, 0}, std::nullopt},
                        Case{{10, 1}, std::nullopt}, Case{{3, 0}, std::nullopt}, Case{{99, 0}, std::nullopt}}) {
    const auto place = find_annotation(document.qpdf(), c.id);
    // This check stops the test on a mismatch, so below it the place and the expected page are
    // either both present or both absent, and neither is read when empty.
    ASSERT_EQ(place.has_value(), c.page.has_value()) << c.id.number << " " << c.id.generation;
    if (!place) continue;
    EXPECT_EQ(place->page, *c.page);
    // The id is that of the page object, not of the /Annots array, which for page 1 is the
    // separate object 5.
    EXPECT_EQ(place->page_id, (ObjectId{*c.page == 0 ? 3u : 4u, 0}));
  }
}

TEST(FindAnnotation, PagesWithoutAnAnnotsArrayListNothing) {
  // Page 1 now has a dictionary where the array belongs, and page 0 loses its /Annots in the next
  // step. Object 10 still exists in the file, and the reference under /Kids must not count as a
  // listing.
  auto document = two_pages({{10, 0, "<< /Subtype /Text /Rect [0 0 1 1] >>"}}, "<< /Kids [10 0 R] >>");
  object(document, 3).removeKey("/Annots");
  EXPECT_FALSE(find_annotation(document.qpdf(), {10, 0}).has_value());
}
