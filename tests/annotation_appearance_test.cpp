// The dictionary and appearance rules of annotations the program writes:
// geometry, names and dates, and the content drawn for each kind.

#include <gtest/gtest.h>

#include "pdf/annotate/annotation_appearance.h"
#include "pdf/annotate/annotation_dict.h"
#include "pdf/rewrite/object_layer_call.h"
#include "support/object_documents.h"

namespace {

// The page is 612 by 792 points and has neither /Annots nor /Resources, so whatever a test finds
// in a dictionary or stream was put there by the code under test.
ObjectDocument letter_document() {
  return load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}});
}

// The Letter page's view-to-PDF matrix: y flipped.
const AffineMatrix kLetter{1, 0, 0, -1, 0, 792};

// The stream is decoded first, so the tests compare plain operators. The bytes are copied into a
// string because the buffer is released when this function returns.
std::string stream_text(QPDFObjectHandle stream) {
  auto data = stream.getStreamData(qpdf_dl_generalized);
  return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// Builds a new document on each call, so objects made for one appearance cannot influence the next
// one.
std::string drawn(const AnnotationInfo& info) {
  auto document = letter_document();
  return stream_text(build_annotation_appearance(document, info, kLetter, std::nullopt));
}

// Sets only the kind, the rectangle and red, and leaves the other fields at their defaults. The
// red comes back in the expected content as "1 0 0 RG" for strokes and "1 0 0 rg" for fills.
AnnotationInfo model(AnnotationKind kind, Rect rect) {
  AnnotationInfo info;
  info.kind = kind;
  info.rect = rect;
  info.color = "#ff0000";
  return info;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Strokes get a margin of half their width plus 1 on each side. The ink dot at (10, 20) with width
// 2 has a margin of 2, so its rectangle starts at (8, 18) and measures 4 by 4.
TEST(AnnotationGeometry, RectanglesFollowTheGeometryAndPagesMapBothWays) {
  AnnotationInfo ink = model(AnnotationKind::ink, {});
  ink.width = 2;
  ink.ink = {{{10, 20}}};
  annotation_rect(ink);
  EXPECT_EQ(ink.rect, (Rect{8, 18, 4, 4}));

  // The margin of 9.5 is the plain line's 0.5 + 1 for width 1, plus 8 for the head, the same head
  // length the drawing test below expects.
  AnnotationInfo arrow = model(AnnotationKind::arrow, {});
  arrow.width = 1;
  arrow.line = std::array<float, 4>{0, 0, 100, 0};
  annotation_rect(arrow);
  EXPECT_EQ(arrow.rect, (Rect{-9.5f, -9.5f, 119, 19}));

  AnnotationInfo line = model(AnnotationKind::line, {});
  line.width = 1.5f;
  line.line = std::array<float, 4>{0, 0, 100, 0};
  annotation_rect(line);
  EXPECT_EQ(line.rect, (Rect{-1.75f, -1.75f, 103.5f, 3.5f}));

  // Marked text takes the union of its quads without a margin: x runs from 5 to 30 and y from 10
  // to 35, which gives 25 by 25.
  AnnotationInfo marked = model(AnnotationKind::highlight, {});
  marked.quads = {{10, 10, 20, 5}, {5, 30, 10, 5}};
  annotation_rect(marked);
  EXPECT_EQ(marked.rect, (Rect{5, 10, 25, 25}));

  // A side shorter than 1 is raised to 1, here the width of 0.5, while the height of 7 stays.
  AnnotationInfo square = model(AnnotationKind::square, {3, 4, 0.5f, 7});
  annotation_rect(square);
  EXPECT_EQ(square.rect, (Rect{3, 4, 1, 7}));

  // The view's top edge y = 100 becomes 792 - 100 = 692 and its bottom edge 120 becomes 672. The
  // result is ordered left, bottom, right, top, and the appearance matrix only moves the drawing
  // to that lower left corner.
  const PdfPlacement placed = view_rect_to_pdf(kLetter, {100, 100, 50, 20});
  EXPECT_EQ(placed.rect, (std::array<float, 4>{100, 672, 150, 692}));
  EXPECT_EQ(placed.appearance, (AffineMatrix{1, 0, 0, 1, 100, 672}));
  // On a page turned by 90 degrees (view x runs down the page's y).
  const PdfPlacement turned = view_rect_to_pdf({0, 1, 1, 0, 0, 0}, {10, 20, 30, 40});
  // This matrix swaps the axes: view x 10 to 40 becomes PDF y, and view y 20 to 60 becomes PDF x.
  EXPECT_EQ(turned.rect, (std::array<float, 4>{20, 10, 60, 40}));
}

TEST(AnnotationGeometry, NamesDatesAndPresetsFollowTheirForms) {
  EXPECT_EQ(annotation_date_text(0), "D:19700101000000Z");
  EXPECT_EQ(annotation_date_text(1709210096), "D:20240229123456Z");
  // The name is the prefix, the UTC time to the second and four hex digits. Those digits match the
  // two halves of the second argument combined by XOR: 123456789 is 0x075BCD15, and 075B ^ CD15 is
  // CA4E.
  EXPECT_EQ(annotation_name(1709210096, 123456789), "qv-20240229123456-ca4e");
  EXPECT_EQ(annotation_subtype(AnnotationKind::arrow), "Line");
  EXPECT_EQ(annotation_subtype(AnnotationKind::note), "Text");
  // The assertion must come before the dereference in the next check. Lookup is case-sensitive, so
  // "approved" finds nothing although "Approved" is the default.
  ASSERT_TRUE(stamp_preset("ForComment"));
  EXPECT_EQ(stamp_preset("ForComment")->label, "FOR COMMENT");
  EXPECT_FALSE(stamp_preset("Signature"));
  EXPECT_FALSE(stamp_preset("approved"));
  EXPECT_EQ(default_stamp_name(std::nullopt), "Approved");
}

TEST(AnnotationDictionary, NewAndRewrittenDictionariesCarryTheirKeys) {
  auto document = letter_document();
  QPDFObjectHandle page = document.qpdf().getAllPages().front();
  AnnotationInfo square = model(AnnotationKind::square, {100, 100, 50, 20});
  square.fill = "#00ff00";
  square.width = 2;
  square.opacity = 0.5f;
  square.author = "Zoë";
  square.contents = "boxed";
  // The last argument holds the page and, when rewriting, the old dictionary. Without an old one
  // the annotation gets a generated name.
  QPDFObjectHandle fresh = build_annotation_dict(document, square, kLetter, {page});
  EXPECT_EQ(fresh.getKey("/Subtype").getName(), "/Square");
  // Flag value 4 is the Print bit, without which viewers leave the annotation off paper.
  EXPECT_EQ(fresh.getKey("/F").getIntValue(), 4);
  EXPECT_TRUE(fresh.getKey("/NM").getUTF8Value().starts_with("qv-"));
  // 22 characters are 3 for the prefix, 14 for the time, 1 for the dash and 4 hex digits.
  EXPECT_EQ(fresh.getKey("/NM").getUTF8Value().size(), 22u);
  EXPECT_EQ(fresh.getKey("/T").getUTF8Value(), "Zoë");
  EXPECT_EQ(fresh.getKey("/Rect").unparse(), "[ 100 672 150 692 ]");
  EXPECT_EQ(fresh.getKey("/IC").unparse(), "[ 0 1 0 ]");
  EXPECT_EQ(fresh.getKey("/BS").getKey("/W").getNumericValue(), 2);
  EXPECT_EQ(fresh.getKey("/CA").getNumericValue(), 0.5);
  EXPECT_TRUE(is_generated_appearance(fresh.getKey("/AP").getKey("/N")));

  // Rewriting keeps the identity and drops what the model no longer has.
  QPDFObjectHandle old = fresh.shallowCopy();
  // The copy has its own top level, so these replacements leave the first dictionary alone. A name
  // unlike any generated one proves that the rewrite took it from the old dictionary.
  old.replaceKey("/NM", QPDFObjectHandle::newString("kept"));
  old.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 3]"));
  square.fill.reset();
  square.contents.clear();
  QPDFObjectHandle rewritten = build_annotation_dict(document, square, kLetter, {page, old});
  EXPECT_EQ(rewritten.getKey("/NM").getUTF8Value(), "kept");
  EXPECT_FALSE(rewritten.hasKey("/IC"));
  EXPECT_FALSE(rewritten.hasKey("/Contents"));
  EXPECT_FALSE(rewritten.hasKey("/Border"));

  AnnotationInfo free_text = model(AnnotationKind::freetext, {10, 10, 100, 40});
  // The colour is accepted without "#". 1c is 28 / 255 = 0.11 and 1e is 30 / 255 = 0.118, rounded
  // to three decimals. Free text carries its colour in /DA, hence no /C.
  free_text.color = "1c1c1e";
  free_text.font_size = 12;
  QPDFObjectHandle text = build_annotation_dict(document, free_text, kLetter, {page});
  EXPECT_EQ(text.getKey("/DA").getUTF8Value(), "/Helv 12 Tf 0.11 0.11 0.118 rg");
  EXPECT_FALSE(text.hasKey("/C"));

  AnnotationInfo highlight = model(AnnotationKind::highlight, {10, 10, 20, 10});
  // The corners go out as top left, top right, bottom left, bottom right, with 792 - 10 = 782 as
  // the top and 772 as the bottom.
  highlight.quads = {{10, 10, 20, 10}};
  EXPECT_EQ(build_annotation_dict(document, highlight, kLetter, {page}).getKey("/QuadPoints").unparse(),
            "[ 10.0 782.0 30.0 782.0 10.0 772.0 30.0 772.0 ]");
  AnnotationInfo arrow = model(AnnotationKind::arrow, {});
  EXPECT_EQ(build_annotation_dict(document, arrow, kLetter, {page}).getKey("/LE").unparse(), "[ /None /OpenArrow ]");
}

TEST(AnnotationAppearance, GraphicsStatesOnlyWhereOpacityOrBlendingAsksForOne) {
  // Joins the content and the resource dictionary, so one comparison covers both the operator and
  // the state it names.
  auto states = [](std::optional<std::string_view> mode, float opacity) {
    AppearanceBuilder builder;
    push_ext_gstate(builder, mode, opacity);
    return builder.content + builder.ext_g_states.unparse();
  };
  EXPECT_EQ(states(std::nullopt, 1), "<< >>");
  EXPECT_EQ(states("Multiply", 1), "/GS0 gs\n<< /GS0 << /BM /Multiply /CA 1.0 /Type /ExtGState /ca 1.0 >> >>");
  // Opacity is clamped to 0..1, so 1.7 acts as 1 and -0.2 below acts as 0.
  EXPECT_EQ(states("Multiply", 1.7f), states("Multiply", 1));
  EXPECT_EQ(states(std::nullopt, 0.5f), "/GS0 gs\n<< /GS0 << /CA 0.5 /Type /ExtGState /ca 0.5 >> >>");
  EXPECT_TRUE(contains(states(std::nullopt, -0.2f), "/CA 0.0"));
}

TEST(AnnotationAppearance, StrokePathsRunThroughTheirPoints) {
  auto path = [](std::vector<AnnotationPoint> points, bool smooth) {
    AppearanceBuilder builder;
    stroke_path(builder, points, smooth);
    return builder.content;
  };
  EXPECT_EQ(path({}, true), "");
  // A path with only a move paints nothing, so a single point gets a segment 0.01 long.
  EXPECT_EQ(path({{1, 2}}, true), "1 2 m\n1.01 2 l\n");
  EXPECT_EQ(path({{0, 0}, {10, 0}}, true), "0 0 m\n10 0 l\n");
  // Smoothing runs between the midpoints (5, 0) and (10, 5) and uses the corner (10, 0) as a
  // quadratic control point. As a cubic its first handle is 5 + 2/3 * 5 = 8.333 and its second has
  // y = 5 - 2/3 * 5 = 1.667. The curve does not touch the corner itself.
  EXPECT_EQ(path({{0, 0}, {10, 0}, {10, 10}}, true), "0 0 m\n5 0 l\n8.333 0 10 1.667 10 5 c\n10 10 l\n");
  EXPECT_EQ(path({{0, 0}, {10, 0}, {10, 10}}, false), "0 0 m\n10 0 l\n10 10 l\n");
}

TEST(AnnotationAppearance, EachKindDrawsItsShape) {
  AnnotationInfo underline = model(AnnotationKind::underline, {0, 0, 100, 12});
  underline.quads = {{0, 0, 100, 12}};
  // Both the thickness and the height above the bottom are 12 / 14 = 0.857. The strikeout below
  // sits at 0.42 * 12 = 5.04.
  EXPECT_EQ(drawn(underline), "1 0 0 RG\n0.857 w\n0 0.857 m 100 0.857 l S\n");
  underline.kind = AnnotationKind::strikeout;
  EXPECT_TRUE(contains(drawn(underline), "0 5.04 m 100 5.04 l S"));
  AnnotationInfo squiggly = model(AnnotationKind::squiggly, {0, 0, 10, 12});
  squiggly.quads = {{0, 0, 10, 12}};
  EXPECT_EQ(drawn(squiggly), "1 0 0 RG\n0.857 w\n0 0.857 m\n2 2.857 l\n4 0.857 l\n6 2.857 l\n8 0.857 l\n"
                             "10 2.857 l\nS\n");

  AnnotationInfo highlight = model(AnnotationKind::highlight, {0, 0, 50, 20});
  highlight.quads = {{0, 0, 50, 10}, {0, 10, 30, 10}};
  highlight.opacity = 1;
  // A highlight needs a graphics state even at opacity 1. The quads are flipped into the box, so
  // the upper one, at view y 0, is drawn at y 10.
  EXPECT_EQ(drawn(highlight), "/GS0 gs\n1 0 0 rg\n0 10 50 10 re\nf\n0 0 30 10 re\nf\n");

  AnnotationInfo note = model(AnnotationKind::note, {0, 0, 24, 24});
  EXPECT_TRUE(contains(drawn(note), "1 7.2 m 23 7.2 l 23 23 l 1 23 l 6 1 l 10.8 7.2 l 1 23 l h B"));
  EXPECT_TRUE(contains(drawn(note), "4.8 11.52 m 19.2 11.52 l S"));

  AnnotationInfo square = model(AnnotationKind::square, {0, 0, 20, 10});
  square.width = 2;
  // The outline is inset by half its width of 2, so the stroke stays inside the 20 by 10 box. The
  // last operator then follows fill and width: S strokes, B does both, f only fills.
  EXPECT_TRUE(drawn(square).ends_with("1 1 18 8 re\nS\n"));
  square.fill = "#0000ff";
  EXPECT_TRUE(drawn(square).ends_with("B\n"));
  square.width = 0;
  EXPECT_TRUE(drawn(square).ends_with("f\n"));

  AnnotationInfo arrow = model(AnnotationKind::arrow, {0, -10, 100, 20});
  arrow.width = 1;
  arrow.line = std::array<float, 4>{0, 0, 100, 0};
  // The line lies 10 below the top of a box 20 high, hence y = 10. The head's strokes go back 8 *
  // 0.906 = 7.248 and aside 8 * 0.423 = 3.384 from the tip.
  EXPECT_TRUE(contains(drawn(arrow), "0 10 m 100 10 l S\n92.752 6.616 m 100 10 l 92.752 13.384 l S"))
      << drawn(arrow);
  arrow.line.reset();
  EXPECT_EQ(drawn(arrow), "");

  AnnotationInfo stamp = model(AnnotationKind::stamp, {0, 0, 200, 60});
  const std::string label = drawn(stamp);
  // The border is 0.06 * 60 = 3.6 thick and starts 1.8 from the edge, half its thickness, so it is
  // not cut off by the box.
  EXPECT_TRUE(contains(label, "3.6 w\n12.6 1.8 m")) << label;
  EXPECT_TRUE(contains(label, "BT\n2 Tr 0.9 w\n")) << label;
  stamp.stamp = "Draft";
  EXPECT_NE(drawn(stamp), label);
  // A name that is no preset draws the same stamp as a model without a name.
  stamp.stamp = "Signature";
  EXPECT_EQ(drawn(stamp), label);
}
