// Updating annotations: how a Spec acts on an existing annotation's model,
// and "pdf_annotate_update" through the headless driver.

#include <gtest/gtest.h>

#include "pdf/annotate/annotation_changes.h"

namespace {

Spec spec_of(const char* text) { return *json_to<Spec>(Json::parse(text)); }

AnnotationInfo changed(AnnotationInfo info, const char* spec) {
  apply_spec_changes(info, spec_of(spec));
  return info;
}

AnnotationInfo square() {
  AnnotationInfo info;
  info.kind = AnnotationKind::square;
  info.rect = {10, 10, 100, 50};
  info.color = "#ff0000";
  info.fill = "#00ff00";
  info.opacity = 1;
  info.width = 1.5f;
  info.font_size = 12;
  return info;
}

}  // namespace

TEST(AnnotationChanges, ANewRectangleMovesAndScalesTheGeometryInIt) {
  AnnotationInfo highlight = square();
  highlight.kind = AnnotationKind::highlight;
  highlight.width = 0;
  highlight.rect = {10, 10, 100, 20};
  highlight.quads = {{10, 10, 100, 10}, {10, 20, 50, 10}};
  const auto moved = changed(highlight, R"({"rect": [110, 210, 100, 20], "quads": [[0, 0, 1, 1]]})");
  ASSERT_EQ(moved.quads.size(), 2u);
  EXPECT_EQ(moved.quads[0], (Rect{110, 210, 100, 10}));
  EXPECT_EQ(moved.quads[1], (Rect{110, 220, 50, 10}));
  EXPECT_EQ(moved.rect, (Rect{110, 210, 100, 20}));

  AnnotationInfo ink = square();
  ink.kind = AnnotationKind::ink;
  ink.width = 0;
  ink.rect = {0, 0, 100, 50};
  ink.ink = {{{0, 0}, {50, 25}, {100, 50}}};
  const auto wide = changed(ink, R"({"rect": [0, 0, 200, 50]})");
  EXPECT_EQ(wide.ink[0][1].x, 100);
  EXPECT_EQ(wide.ink[0][2].x, 200);
  EXPECT_EQ(wide.rect, (Rect{-1, -1, 202, 52}));  // from the points, grown by 1

  AnnotationInfo line = square();
  line.kind = AnnotationKind::line;
  line.width = 1;
  line.rect = {0, 0, 100, 10};
  line.line = std::array<float, 4>{0, 0, 100, 10};
  const auto shifted = changed(line, R"({"rect": [50, 50, 100, 10]})");
  EXPECT_EQ(shifted.line, (std::array<float, 4>{50, 50, 150, 60}));
  EXPECT_EQ(shifted.rect, (Rect{48.5f, 48.5f, 103, 13}));
  const auto given = changed(line, R"({"rect": [50, 50, 100, 10], "line": [1, 2, 3, 4]})");
  EXPECT_EQ(given.line, (std::array<float, 4>{1, 2, 3, 4}));

  EXPECT_EQ(changed(square(), R"({"rect": [0, 0, -5, 10]})").rect, square().rect);
  EXPECT_EQ(changed(square(), R"({"rect": [0, 0, 1e30, 10]})").rect, square().rect);
}

TEST(AnnotationChanges, StyleFieldsKeepTheirLimits) {
  EXPECT_FALSE(changed(square(), R"({"fill": ""})").fill);
  EXPECT_EQ(changed(square(), R"({"color": ""})").color, "#ff0000");
  EXPECT_EQ(changed(square(), R"({"color": "0000ff"})").color, "0000ff");
  EXPECT_EQ(changed(square(), R"({"opacity": 0})").opacity, 0.05f);
  EXPECT_EQ(changed(square(), R"({"width": 100})").width, 48);
  EXPECT_EQ(changed(square(), R"({"width": -3})").width, 0);
  EXPECT_EQ(changed(square(), R"({"fontSize": 3})").font_size, 12);
  EXPECT_EQ(changed(square(), R"({"fontSize": 200})").font_size, 12);
  EXPECT_EQ(changed(square(), R"({"fontSize": 144})").font_size, 144);
  EXPECT_EQ(changed(square(), R"({"contents": ""})").contents, "");
  EXPECT_EQ(changed(square(), R"({"kind": "circle"})").kind, AnnotationKind::square);

  AnnotationInfo stamp = square();
  stamp.kind = AnnotationKind::stamp;
  stamp.stamp = "Draft";
  EXPECT_EQ(changed(stamp, R"({"stamp": "Final"})").stamp, "Final");
  EXPECT_EQ(changed(stamp, R"({"stamp": "Whatever"})").stamp, "Draft");
}
