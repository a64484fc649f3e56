// Content geometry (view space to page space for every rotation and for
// crop boxes away from the origin, checked against PDFium's own page-to-view
// mapping), matrices, the content number format, colours and the input
// records of the content commands.

#include <gtest/gtest.h>

#include <cmath>

#include "pdf/content/content_geometry.h"
#include "pdf/content/content_inputs.h"
#include "pdf/document/documents.h"
#include "pdf/document/pdfium_document.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

// An uncropped page with its box at the origin, so expected values can be worked out from 612 and
// 792 alone.
PageGeometry letter(uint32_t rotation) { return {{0, 0, 612, 792}, rotation}; }

// Maps a position, translation included. The apply_linear overloads leave out e and f, as
// directions and lengths must not shift with the page origin.
PointF apply(const PageMatrix& m, PointF p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }
PointF apply_linear(const PageMatrix& m, PointF v) { return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y}; }
PointF apply_linear(const AffineMatrix& m, PointF v) { return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y}; }

void expect_near(PointF actual, PointF expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

}  // namespace

// View space has its origin at the top left of the displayed page with y growing downwards, while
// page space grows upwards from the bottom left of the unrotated page.
TEST(ContentGeometry, ViewPointsMapToPageSpaceForEveryRotation) {
  struct Case {
    PageGeometry geometry;
    PointF view;
    PointF page;
  };
  // For the view point (10, 20), upright gives y = 792 - 20 = 772; 90 swaps the two into (20, 10);
  // 180 gives x = 612 - 10 = 602 and keeps 20; 270 gives (612 - 20, 792 - 10) = (592, 782). With a
  // crop box the view origin is a corner of that box: its top left when upright, its bottom left
  // at 90.
  const std::vector<Case> cases = {
      {letter(0), {10, 20}, {10, 772}},
      {letter(90), {10, 20}, {20, 10}},
      {letter(180), {10, 20}, {602, 20}},
      {letter(270), {10, 20}, {592, 782}},
      {letter(45), {10, 20}, {10, 772}},  // anything else counts as upright
      {{{50, 50, 562, 742}, 0}, {0, 0}, {50, 742}},
      {{{50, 50, 562, 742}, 90}, {0, 0}, {50, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_to_page_point(c.geometry, c.view), c.page) << "rotation " << c.geometry.rotation;
  }
  // Vectors take the turn and the flip of y but no offset, so the page size does not show up in
  // these results.
  EXPECT_EQ(view_to_page_vector(letter(0), {3, 4}), (PointF{3, -4}));
  EXPECT_EQ(view_to_page_vector(letter(90), {3, 4}), (PointF{4, 3}));
  EXPECT_EQ(view_to_page_vector(letter(180), {3, 4}), (PointF{-3, 4}));
  EXPECT_EQ(view_to_page_vector(letter(270), {3, 4}), (PointF{-4, -3}));
  // The positive d keeps glyphs upright in page space; only the origin goes through the view
  // mapping.
  EXPECT_EQ(text_matrix_at(letter(0), {10, 20}, 0), (AffineMatrix{1, 0, 0, 1, 10, 772}));
}

// The page as PDFium displays it is the reference: mapping a view point to
// page space and back through PDFium's page-to-view matrix must give the
// same point, and text placed with text_matrix_at must run to the right and
// stand upright on screen (or turn by its angle).
TEST(ContentGeometry, AgreesWithPdfiumsViewOfRotatedAndCroppedPages) {
  const std::vector<float> crop{50, 100, 562, 742};
  std::vector<FixturePage> pages;
  std::vector<PageGeometry> geometries;
  // Eight pages, with the cropped variant always second, so odd indexes are the cropped ones; the
  // label built further down from i % 2 depends on this nesting. Pages and geometries are filled
  // in step and share an index.
  for (int rotate : {0, 90, 180, 270}) {
    for (bool cropped : {false, true}) {
      FixturePage page;
      page.rotate = rotate;
      if (cropped) page.crop_box = crop;
      pages.push_back(page);
      geometries.push_back({cropped ? PdfBox{50, 100, 562, 742} : PdfBox{0, 0, 612, 792},
                            static_cast<uint32_t>(rotate)});
    }
  }
  const DocumentId doc = open_test_document(make_pdf(pages));
  auto matrices = on_test_engine([doc, count = pages.size()](Engine& engine) -> Result<std::vector<PageMatrix>> {
    OpenDocument* document = *get_document(engine, doc);
    std::vector<PageMatrix> out;
    for (size_t i = 0; i < count; ++i) {
      PdfiumPage page(*engine.pdfium, engine.pdfium->FPDF_LoadPage(document->pdf.get(), static_cast<int>(i)));
      out.push_back(page_view_matrix(*engine.pdfium, page.get()));
    }
    return out;
  });
  ASSERT_TRUE(matrices);
  for (size_t i = 0; i < geometries.size(); ++i) {
    const PageGeometry& geometry = geometries[i];
    const PageMatrix& view = (*matrices)[i];
    const std::string what = "rotation " + std::to_string(geometry.rotation) + (i % 2 ? " cropped" : "");
    for (PointF point : {PointF{0, 0}, PointF{10, 20}, PointF{300, 150}}) {
      // A round trip: our mapping takes the point to page space and PDFium's matrix brings it
      // back, so a wrong corner, axis or crop offset shows as a displaced point.
      expect_near(apply(view, view_to_page_point(geometry, point)), point, 0.02f, what);
    }
    const AffineMatrix upright = text_matrix_at(geometry, {10, 20}, 0);
    expect_near(apply(view, {upright.e, upright.f}), {10, 20}, 0.02f, what + " origin");
    expect_near(apply_linear(view, apply_linear(upright, {1, 0})), {1, 0}, 1e-3f, what + " baseline");
    // Up on screen is (0, -1) because view y grows downwards.
    expect_near(apply_linear(view, apply_linear(upright, {0, 1})), {0, -1}, 1e-3f, what + " up");
    const AffineMatrix turned = text_matrix_at(geometry, {10, 20}, 90);
    // At 90 degrees the baseline points up the screen, so angles run counterclockwise as the
    // reader sees them, whatever the page's rotation.
    expect_near(apply_linear(view, apply_linear(turned, {1, 0})), {0, -1}, 1e-3f, what + " turned baseline");
  }
}

TEST(ContentGeometry, MatricesInvertAndCompose) {
  auto inverse = invert_matrix({1, 0, 0, 1, 10, 20});
  ASSERT_TRUE(inverse);
  EXPECT_EQ(*inverse, (AffineMatrix{1, 0, 0, 1, -10, -20}));
  // The first has determinant 1 * 4 - 2 * 2 = 0 though no entry is zero. The NaN one needs its own
  // care in the code, since a NaN determinant does not compare equal to zero.
  for (const AffineMatrix& singular : {AffineMatrix{1, 2, 2, 4, 0, 0}, AffineMatrix{0, 0, 0, 0, 5, 5},
                                        AffineMatrix{NAN, 0, 0, 1, 0, 0}}) {
    auto failed = invert_matrix(singular);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), command_error("INVALID_TRANSFORM"));
  }
  const AffineMatrix rotated_scaled{0, 2, -2, 0, 30, 40};
  const AffineMatrix identity = multiply_matrix(rotated_scaled, *invert_matrix(rotated_scaled));
  for (float value : {identity.a - 1, identity.b, identity.c, identity.d - 1, identity.e, identity.f}) {
    EXPECT_NEAR(value, 0, 1e-5);
  }
  // n first, then m: scale by 2, then move 10 to the right.
  const AffineMatrix m{1, 0, 0, 1, 10, 0};
  const AffineMatrix n{2, 0, 0, 2, 0, 0};
  // The point (1, 1) is scaled to (2, 2) and then moved to (12, 2). With the arguments swapped it
  // would be moved first and end at (22, 2), so the expected value pins the order.
  const AffineMatrix both = multiply_matrix(m, n);
  EXPECT_EQ((PointF{both.a * 1 + both.c * 1 + both.e, both.b * 1 + both.d * 1 + both.f}), (PointF{12, 2}));

  const PageMatrix upright{1, 0, 0, -1, 0, 792};
  // The corners are flipped before the box is taken: page y 720 becomes 792 - 720 = 72, the top
  // edge, and 700 becomes 92, which leaves a height of 20.
  EXPECT_EQ(object_view_bounds(upright, {PointF{10, 700}, PointF{50, 700}, PointF{50, 720}, PointF{10, 720}}),
            (Rect{10, 72, 40, 20}));
}

TEST(ContentGeometry, NumbersColoursAndCharacterSets) {
  // At most four decimals, without trailing zeros, a minus sign on zero or an exponent, which PDF
  // number syntax does not have. Rounding works on the stored float: 1.00005f lies just below the
  // half and gives 1, while 612.12345f lies just above it and gives 612.1235.
  const std::vector<std::pair<float, std::string>> numbers = {
      {1.5f, "1.5"}, {2.0f, "2"},           {-0.00004f, "0"},      {-0.0f, "0"},   {0.25f, "0.25"},
      {1e-5f, "0"},  {612.12345f, "612.1235"}, {1.00005f, "1"},   {-3.5f, "-3.5"}, {100.0f, "100"},
  };
  for (const auto& [value, text] : numbers) EXPECT_EQ(format_content_number(value), text) << value;

  EXPECT_EQ(parse_color_rgba("#FF8000"), (RgbaBytes{255, 128, 0, 255}));
  // Surrounding spaces, a repeated # and lowercase digits are accepted, and alpha is always 255 in
  // what parses here.
  EXPECT_EQ(parse_color_rgba("  ##00ff7f "), (RgbaBytes{0, 255, 127, 255}));
  // Exactly six hex digits are needed: short forms, seven digits and colour names are refused.
  for (const char* bad : {"", "#FFF", "#GG0000", "#FF00000", "red"}) {
    EXPECT_EQ(parse_color_rgba(bad), fail(command_error("INVALID_COLOR"))) << bad;
  }

  const std::set<char32_t> abc{U'a', U'b', U'c'};
  EXPECT_TRUE(chars_already_present("bca", abc));
  EXPECT_FALSE(chars_already_present("abd", abc));
  // Whitespace is skipped rather than looked up, so it passes even against an empty set, while a
  // letter there fails.
  EXPECT_TRUE(chars_already_present("  \t", abc));
  EXPECT_TRUE(chars_already_present("a b", abc));
  EXPECT_FALSE(chars_already_present("a", {}));
  EXPECT_TRUE(chars_already_present(" ", {}));
}

TEST(ContentInputs, RecordsReadFromObjectsOrArrays) {
  // The first argument only carries the type to read; its value is ignored. The result is "ok" or
  // the error text, so the checks below pin the exact wording.
  auto read = [](auto type, const char* json) {
    using T = decltype(type);
    auto value = json_to<T>(Json::parse(json));
    return value ? std::string("ok") : value.error();
  };
  // Records come either as an object, where unknown keys are ignored, or as an array in field
  // order. Numbers in quotes are not converted.
  EXPECT_EQ(json_to<InRect>(Json::parse(R"({"x":1,"y":2,"w":3,"h":4,"extra":true})")), (InRect{1, 2, 3, 4}));
  EXPECT_EQ(json_to<InRect>(Json::parse("[1,2,3,4]")), (InRect{1, 2, 3, 4}));
  EXPECT_EQ(read(InRect{}, "[10,20,30]"), "invalid length 3, expected struct InRect with 4 elements");
  EXPECT_EQ(read(InRect{}, R"({"x":1,"y":2,"w":3})"), "missing field `h`");
  EXPECT_EQ(read(InRect{}, R"({"x":"1","y":2,"w":3,"h":4})"), "invalid type: string \"1\", expected f32");
  EXPECT_EQ(read(InRect{}, "7"), "invalid type: integer `7`, expected struct InRect");

  // In an object the optional fields may be left out or null, with the same result. The array form
  // must hold all three elements, with null standing for an absent one, which is why [[1,2,3,4]]
  // fails below.
  EXPECT_EQ(json_to<NewLink>(Json::parse(R"({"rect":[1,2,3,4]})")), (NewLink{{1, 2, 3, 4}, {}, {}}));
  EXPECT_EQ(json_to<NewLink>(Json::parse(R"([[1,2,3,4],"https://example.org",null])")),
            (NewLink{{1, 2, 3, 4}, "https://example.org", {}}));
  EXPECT_EQ(json_to<NewLink>(Json::parse(R"({"rect":[1,2,3,4],"targetPage":2,"uri":null})")),
            (NewLink{{1, 2, 3, 4}, {}, 2u}));
  EXPECT_EQ(read(NewLink{}, R"({"rect":[1,2,3,4],"targetPage":-1})"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read(NewLink{}, "[[1,2,3,4]]"), "invalid length 1, expected struct NewLink with 3 elements");

  EXPECT_EQ(json_to<TextChange>(Json::parse(R"({"text":"Hi"})")), (TextChange{"Hi", {}, {}}));
  EXPECT_EQ(json_to<TextChange>(Json::parse(R"(["Hi",14,"#ff0000"])")), (TextChange{"Hi", 14.0f, "#ff0000"}));
  EXPECT_EQ(read(TextChange{}, R"({"size":3})"), "missing field `text`");

  // A missing font falls back to sans, but size has no default, and an unknown font name is an
  // error rather than a fallback.
  EXPECT_EQ(json_to<NewText>(Json::parse(R"({"x":1,"y":2,"text":"T","size":12,"color":"#000000"})")),
            (NewText{1, 2, "T", FontFamily::sans, 12, "#000000"}));
  EXPECT_EQ(json_to<NewText>(Json::parse(R"([1,2,"T","mono",12,"#000000"])")),
            (NewText{1, 2, "T", FontFamily::mono, 12, "#000000"}));
  EXPECT_EQ(read(NewText{}, R"({"x":1,"y":2,"text":"T","color":"#000000"})"), "missing field `size`");
  EXPECT_EQ(read(NewText{}, R"({"x":1,"y":2,"text":"T","font":"cursive","size":12,"color":"#000000"})"),
            "unknown variant `cursive`, expected one of `sans`, `serif`, `mono`");
}
