// Reading the annotation Spec the interface sends: both JSON forms of the
// Spec and of its rectangles, and the shapes that are refused.

#include <gtest/gtest.h>

#include "pdf/annotate/annotation_spec.h"

namespace {

// Gives either the Spec or the message of the refusal. The texts in these tests are valid JSON, so
// a refusal comes from the shape of the data.
std::expected<Spec, std::string> read(const char* text) { return json_to<Spec>(Json::parse(text)); }

}  // namespace

TEST(AnnotationSpec, ReadsBothFormsOfTheSpecAndItsRectangles) {
  // A rectangle may be four numbers in the order x, y, w, h or an object with those names. Unknown
  // names such as "extra" are ignored.
  const auto array_rect = read(R"({"kind": "note", "rect": [10, 20, 24, 24]})");
  const auto object_rect = read(R"({"kind": "note", "rect": {"x": 10, "y": 20, "w": 24, "h": 24, "extra": true}})");
  ASSERT_TRUE(array_rect && object_rect);
  EXPECT_EQ(array_rect->kind, AnnotationKind::note);
  EXPECT_EQ(array_rect->rect, object_rect->rect);
  EXPECT_EQ(array_rect->rect, (Box4{10, 20, 24, 24}));

  // A kind may also be written as an object with one name and a null value. Field names are
  // case-sensitive: "fontsize" is not "fontSize", so it is skipped like "foo" and the font size
  // stays unset.
  const auto line = read(R"({"kind": {"arrow": null}, "line": [0, 0, 100, 50], "fontsize": 9, "foo": [1, 2]})");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->kind, AnnotationKind::arrow);
  EXPECT_EQ(line->line, (std::array<float, 4>{0, 0, 100, 50}));
  EXPECT_FALSE(line->font_size);

  // Null means the same as leaving the field out. An empty stroke is accepted and kept.
  const auto ink = read(R"({"kind": "ink", "ink": [[[1, 2], [3, 4]], []], "ranges": [[3, 7]], "image": null})");
  ASSERT_TRUE(ink);
  ASSERT_EQ(ink->ink->size(), 2u);
  EXPECT_TRUE((*ink->ink)[1].empty());
  EXPECT_EQ(ink->ranges->front(), (std::pair<uint64_t, uint64_t>{3, 7}));
  EXPECT_FALSE(ink->image);

  // The Spec itself may be an array, with the fields taken by position. The kind comes first, and
  // a short array leaves the remaining fields unset.
  const auto positional = read(R"(["ink"])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->kind, AnnotationKind::ink);
  EXPECT_FALSE(positional->rect);

  // An image source also has both forms; in the array form the path comes first. The second Spec
  // shows that the kind may be missing.
  const auto image = read(R"({"kind": "stamp", "image": {"base64": "AAAA"}, "kind2": 1})");
  ASSERT_TRUE(image && image->image);
  EXPECT_FALSE(image->image->path);
  EXPECT_EQ(image->image->base64, "AAAA");
  const auto image_array = read(R"({"image": ["/tmp/a.png"]})");
  ASSERT_TRUE(image_array && image_array->image);
  EXPECT_EQ(image_array->image->path, "/tmp/a.png");

  // 1e300 is far beyond the range of a float (about 3.4e38), yet it does not cause a refusal.
  const auto other = read(R"({"kind": "other", "opacity": 0.5, "fontSize": 1e300})");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->kind, AnnotationKind::other);
  EXPECT_EQ(other->opacity, 0.5f);
  EXPECT_FALSE(read(R"({"kind": null})")->kind);
}

TEST(AnnotationSpec, RefusesWrongShapesNamingWhatWasExpected) {
  // Each row pairs a text with a fragment that the message has to contain, not its full wording.
  // The line takes four numbers in an array only, unlike the rectangle, which also has an object
  // form. Kinds are matched with exact case, ranges take no negative or fractional numbers, and an
  // array longer than the 14 fields is refused instead of cut.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"rect": [1, 2, 3]})", "4"},
      {R"({"rect": [1, 2, 3, 4, 5]})", "4"},
      {R"({"rect": {"x": 1, "y": 2, "w": 3}})", "`h`"},
      {R"({"rect": "wide"})", "struct Box4"},
      {R"({"line": {"x": 0, "y": 0, "w": 1, "h": 1}})", "an array of length 4"},
      {R"({"kind": "Highlight"})", "`highlight`"},
      {R"({"ranges": [[3, 7.5]]})", ""},
      {R"({"ranges": [[-1, 4]]})", ""},
      {R"({"ranges": [[1, 2, 3]]})", "an array of length 2"},
      {R"({"ink": [[[1, 2, 3]]]})", "an array of length 2"},
      {R"({"image": 5})", "struct ImageSource"},
      {R"({"color": 5})", ""},
      {R"([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15])", "14"},
      {R"("note")", "struct Spec"},
  };
  for (const auto& [text, expected] : cases) {
    const auto spec = read(text);
    // The test has to stop here if the text was accepted, because error() may be called only on a
    // result that holds an error.
    ASSERT_FALSE(spec) << text;
    EXPECT_NE(spec.error().find(expected), std::string::npos) << text << ": " << spec.error();
  }
}
