// The pure rules of the content edits: lines of added text, the default
// place of an added image, the transform of a move, and the address and
// rectangle of a link.

#include <gtest/gtest.h>

#include "pdf/content/content_geometry.h"
#include "pdf/content/image_placement.h"
#include "pdf/content/link_target.h"
#include "pdf/content/object_moves.h"
#include "pdf/content/text_layout.h"

namespace {

PointF apply(const AffineMatrix& m, PointF p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

}  // namespace

TEST(ContentEditRules, TextSplitsIntoLinesAtLineFeeds) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split_text_lines("Hello\n\nWorld"), (Lines{"Hello", "", "World"}));
  EXPECT_EQ(split_text_lines("a\r\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(split_text_lines("a\rb"), (Lines{"a\rb"}));
  EXPECT_EQ(split_text_lines("\n\n"), (Lines{"", ""}));
  EXPECT_EQ(split_text_lines(" x "), (Lines{" x "}));
}

TEST(ContentEditRules, DefaultImageRectIsCentredAndBounded) {
  struct Case {
    float page_w, page_h;
    uint32_t px_w, px_h;
    InRect expected;
  };
  const Case cases[] = {
      {612, 792, 4000, 3000, {183.6f, 304.2f, 244.8f, 183.6f}},  // 40 % of the page width
      {612, 792, 10, 10, {294, 384, 24, 24}},                     // at least 24 points
      {612, 792, 200, 100, {231, 358.5f, 150, 75}},               // 0.75 point a pixel
      {792, 612, 100, 400, {358.5f, 156, 75, 300}},               // a page displayed landscape
  };
  for (const Case& c : cases) {
    const InRect r = default_image_rect(c.page_w, c.page_h, c.px_w, c.px_h);
    EXPECT_NEAR(r.x, c.expected.x, 0.01) << c.px_w;
    EXPECT_NEAR(r.y, c.expected.y, 0.01) << c.px_w;
    EXPECT_NEAR(r.w, c.expected.w, 0.01) << c.px_w;
    EXPECT_NEAR(r.h, c.expected.h, 0.01) << c.px_w;
  }
}

TEST(ContentEditRules, MoveTransformFillsTheTargetFromItsTopLeftCorner) {
  const AffineMatrix upright{1, 0, 0, -1, 0, 792};
  const AffineMatrix turned{0, 1, 1, 0, 0, 0};  // /Rotate 90 on a 612 x 792 page
  const Rect bounds{100, 100, 50, 20};
  for (const AffineMatrix& view : {upright, turned}) {
    // Stretched: the bounds' corners land on the target's.
    auto stretch = move_transform(view, bounds, {200, 300, 100, 60}, false);
    ASSERT_TRUE(stretch);
    const AffineMatrix to_view = view;
    auto corner = [&](PointF view_point) {
      // page point shown at view_point, moved, then back to view space
      const float det = to_view.a * to_view.d - to_view.b * to_view.c;
      const float px = (to_view.d * (view_point.x - to_view.e) - to_view.c * (view_point.y - to_view.f)) / det;
      const float py = (-to_view.b * (view_point.x - to_view.e) + to_view.a * (view_point.y - to_view.f)) / det;
      return apply(to_view, apply(*stretch, {px, py}));
    };
    EXPECT_NEAR(corner({100, 100}).x, 200, 1e-3);
    EXPECT_NEAR(corner({100, 100}).y, 300, 1e-3);
    EXPECT_NEAR(corner({150, 120}).x, 300, 1e-3);
    EXPECT_NEAR(corner({150, 120}).y, 360, 1e-3);
  }
  // Text keeps its proportions: twice as wide but as high scales by 1.
  auto text = move_transform(upright, bounds, {10, 10, 100, 20}, true);
  ASSERT_TRUE(text);
  EXPECT_NEAR(text->a, 1, 1e-5);
  EXPECT_NEAR(text->d, 1, 1e-5);
  EXPECT_NEAR(text->e, -90, 1e-3);
  EXPECT_NEAR(text->f, 90, 1e-3);

  EXPECT_EQ(move_transform(upright, {0, 0, 50, 0}, {0, 0, 10, 10}, false).error().code, "INVALID_RECT");
  EXPECT_EQ(move_transform({0, 0, 0, 0, 0, 0}, bounds, {0, 0, 10, 10}, false).error().code, "INVALID_TRANSFORM");
}

TEST(ContentEditRules, LinkAddressesAreNormalisedOrRefused) {
  const std::pair<const char*, const char*> accepted[] = {
      {"example.com", "https://example.com"},
      {"  HTTPS://Example.com/A  ", "HTTPS://Example.com/A"},
      {"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
      {"mailto:", "mailto:"},
      {"http://x", "http://x"},
  };
  for (const auto& [in, out] : accepted) {
    auto uri = normalize_link_uri(in);
    ASSERT_TRUE(uri) << in;
    EXPECT_EQ(*uri, out);
  }
  for (const char* refused : {"ftp://x", "localhost", "two words.com", "   ", "", "javascript:alert(1)"}) {
    EXPECT_EQ(normalize_link_uri(refused).error().code, "INVALID_URI") << refused;
  }
}

TEST(ContentEditRules, LinkRectFollowsTheDisplayedPage) {
  struct Case {
    PageGeometry geometry;
    InRect view;
    std::array<float, 4> expected;
  };
  const PdfBox letter{0, 0, 612, 792};
  const Case cases[] = {
      {{letter, 90}, {10, 20, 100, 50}, {20, 10, 70, 110}},
      {{{50, 50, 550, 750}, 0}, {0, 0, 10, 10}, {50, 740, 60, 750}},
      {{letter, 180}, {10, 20, 100, 50}, {502, 20, 602, 70}},
      {{letter, 270}, {10, 20, 100, 50}, {542, 682, 592, 782}},
      {{letter, 0}, {10, 20, -5, 0}, {5, 772, 10, 772}},  // turned round, zero height kept
  };
  for (const Case& c : cases) EXPECT_EQ(link_page_rect(c.geometry, c.view), c.expected) << c.geometry.rotation;
}
