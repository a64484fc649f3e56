// Updating annotations: how a Spec acts on an existing annotation's model,
// and "pdf_annotate_update" through the headless driver.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdf/annotate/annotation_changes.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// The result is dereferenced without a check, so the text has to be a Spec that can be read.
Spec spec_of(const char* text) { return *json_to<Spec>(Json::parse(text)); }

// Takes the model by value and changes the copy, so a test can apply several Specs to the same
// starting point and compare with it afterwards.
AnnotationInfo changed(AnnotationInfo info, const char* spec) {
  apply_spec_changes(info, spec_of(spec));
  return info;
}

// The shared starting point. The tests override just the fields they are about, and a refused
// change shows up as one of these values still being there.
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
  // The quadrilaterals follow the mapping from the old rectangle to the new one. The size stays
  // the same and the corner goes from (10, 10) to (110, 210), so each moves by 100 and 200: (10,
  // 20, 50, 10) becomes (110, 220, 50, 10). The quads given in the Spec are not used.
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
  // Doubling the width from 100 to 200 scales x by 2 and leaves y alone, so the points at 50 and
  // 100 move to 100 and 200. The stored rectangle is then worked out again from the scaled points
  // instead of being taken from the Spec.
  const auto wide = changed(ink, R"({"rect": [0, 0, 200, 50]})");
  EXPECT_EQ(wide.ink[0][1].x, 100);
  EXPECT_EQ(wide.ink[0][2].x, 200);
  EXPECT_EQ(wide.rect, (Rect{-1, -1, 202, 52}));  // from the points, grown by 1

  AnnotationInfo line = square();
  line.kind = AnnotationKind::line;
  line.width = 1;
  line.rect = {0, 0, 100, 10};
  line.line = std::array<float, 4>{0, 0, 100, 10};
  // Both ends of the line move by 50. With a width of 1 the rectangle around it is grown by 1.5 on
  // each side: 50 - 1.5 = 48.5, 100 + 3 = 103 and 10 + 3 = 13.
  const auto shifted = changed(line, R"({"rect": [50, 50, 100, 10]})");
  EXPECT_EQ(shifted.line, (std::array<float, 4>{50, 50, 150, 60}));
  EXPECT_EQ(shifted.rect, (Rect{48.5f, 48.5f, 103, 13}));
  // A line given in the same Spec wins over the one moved by the rectangle.
  const auto given = changed(line, R"({"rect": [50, 50, 100, 10], "line": [1, 2, 3, 4]})");
  EXPECT_EQ(given.line, (std::array<float, 4>{1, 2, 3, 4}));

  // A rectangle with a negative side or an extreme size is ignored; the update itself is not
  // refused and the old rectangle stays.
  EXPECT_EQ(changed(square(), R"({"rect": [0, 0, -5, 10]})").rect, square().rect);
  EXPECT_EQ(changed(square(), R"({"rect": [0, 0, 1e30, 10]})").rect, square().rect);
}

TEST(AnnotationChanges, StyleFieldsKeepTheirLimits) {
  EXPECT_FALSE(changed(square(), R"({"fill": ""})").fill);
  EXPECT_EQ(changed(square(), R"({"color": ""})").color, "#ff0000");
  // The colour is stored as it was sent, without adding the missing "#".
  EXPECT_EQ(changed(square(), R"({"color": "0000ff"})").color, "0000ff");
  // Zero opacity is raised to 0.05, so an edit can't make an annotation fully invisible.
  EXPECT_EQ(changed(square(), R"({"opacity": 0})").opacity, 0.05f);
  // The width is clamped to the range 0 to 48.
  EXPECT_EQ(changed(square(), R"({"width": 100})").width, 48);
  EXPECT_EQ(changed(square(), R"({"width": -3})").width, 0);
  // Font sizes are treated differently from widths: a value out of range is dropped, not clamped.
  // Sizes 3 and 200 leave the old 12 in place, while 144 is still accepted.
  EXPECT_EQ(changed(square(), R"({"fontSize": 3})").font_size, 12);
  EXPECT_EQ(changed(square(), R"({"fontSize": 200})").font_size, 12);
  EXPECT_EQ(changed(square(), R"({"fontSize": 144})").font_size, 144);
  EXPECT_EQ(changed(square(), R"({"contents": ""})").contents, "");
  // An update can't turn one kind into another; the kind in the Spec has no effect.
  EXPECT_EQ(changed(square(), R"({"kind": "circle"})").kind, AnnotationKind::square);

  // The stamp text changes only to a name the program knows. "Final" is taken, and an unknown name
  // leaves "Draft".
  AnnotationInfo stamp = square();
  stamp.kind = AnnotationKind::stamp;
  stamp.stamp = "Draft";
  EXPECT_EQ(changed(stamp, R"({"stamp": "Final"})").stamp, "Final");
  EXPECT_EQ(changed(stamp, R"({"stamp": "Whatever"})").stamp, "Draft");
}

namespace {

// The first argument names the request, so that its reply can be found later; the second is the
// annotation's id, such as "10 0".
DriverJson update(const DriverJson& id, const std::string& annotation, DriverJson spec) {
  return request(id, "pdf_annotate_update", {{"doc", 1}, {"id", annotation}, {"spec", std::move(spec)}});
}

// Returns a pointer into the given list, so the list has to outlive it. The result is null when
// the id is not listed.
const DriverJson* listed(const DriverJson& list, const std::string& id) {
  for (const auto& item : list) {
    if (item["id"] == id) return &item;
  }
  return nullptr;
}

// Looks at the saved file with the qpdf command line tool, so the checks see what was written and
// not what the driver reports about it.
std::string shown(const fs::path& file, int number) {
  return run_qpdf_tool("--show-object=" + std::to_string(number) + " " + file.string()).output;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A 1 x 1 opaque grey PNG.
const std::string kPngDataUrl =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==";

// One Letter page holding a square whose appearance the program generated
// (object 11) and a polygon; numbers 10 and 12.
std::string annotated_page() {
  // The square carries entries an update has to leave alone (/T, /NM, /CreationDate, /Private)
  // next to ones it rewrites (/IC, /M, /AP). The polygon is listed but is not a kind that can be
  // edited.
  return assemble_pdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R 12 0 R] >>"},
      {10, 0,
       "<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [1 0 0] /IC [0 0 1] /F 4 /T (Ann)"
       " /NM (keep-me) /CreationDate (D:20000101000000Z) /M (D:20000101000000Z) /Private (kept)"
       " /AP << /N 11 0 R >> >>"},
      {11, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /QVAP true >>", std::string("0 0 1 rg 0 0 100 100 re f")},
      {12, 0, "<< /Type /Annot /Subtype /Polygon /Rect [300 300 400 400] /Vertices [300 300 400 300 350 400] >>"},
  });
}

}  // namespace

TEST(AnnotationUpdate, RewritesInPlaceKeepingIdentityAndDroppingTheOldAppearance) {
  const fs::path dir = fresh_test_dir("annotate-update");
  const fs::path source = write_fixture(dir / "page.pdf", annotated_page());
  const fs::path saved = dir / "saved.pdf";
  // The requests run in order in one session. "before" comes after the additions and ahead of the
  // first update, and "after" follows the last one, so the two listings enclose exactly the
  // updates. The replies are examined further down.
  const auto run = run_driver(
      {request("open", "pdf_open", {{"path", source.string()}}),
       request("mark", "pdf_annotate_add", {{"doc", 1}, {"page", 0}, {"spec", {{"kind", "highlight"},
                                                                              {"quads", {{72, 100, 80, 12}, {72, 114, 40, 12}}}}}}),
       request("stamp", "pdf_annotate_add", {{"doc", 1}, {"page", 0}, {"spec", {{"kind", "stamp"},
                                              {"rect", {300, 500, 40, 20}}, {"image", {{"base64", kPngDataUrl}}}}}}),
       request("ink", "pdf_annotate_add", {{"doc", 1}, {"page", 0}, {"spec", {{"kind", "ink"},
                                            {"ink", {{{400, 100}, {420, 120}}}}}}}),
       request("before", "pdf_annotate_list", {{"doc", 1}}),
       update("square", "10 0", {{"fill", ""}, {"width", 3}, {"contents", "checked"}}),
       update("polygon", "12", {{"color", "#00ff00"}}),
       update("missing", "99 0", {{"color", "#00ff00"}}),
       update("not-an-id", "abc", {{"color", "#00ff00"}}),
       update("link-page", "3 0", {{"color", "#00ff00"}}),
       update("bad-rect", "10 0", {{"rect", {0, 0, -1, 5}}, {"opacity", 0.5}}),
       request("after", "pdf_annotate_list", {{"doc", 1}}),
       request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  // The ids are read from the replies right below, so the additions have to be known to have
  // worked.
  ASSERT_TRUE(run.reply("mark").contains("ok")) << run.reply("mark").dump();
  const std::string mark = run.reply("mark")["ok"]["id"];
  const std::string stamp = run.reply("stamp")["ok"]["id"];
  const std::string ink = run.reply("ink")["ok"]["id"];
  const fs::path again = dir / "again.pdf";
  // The second run opens the saved file and uses the ids handed out in the first. This relies on
  // saving to keep the object numbers, and it shows that annotations can still be updated after a
  // round trip through a file.
  const auto moved = run_driver({request("open", "pdf_open", {{"path", saved.string()}}),
                                 request("before", "pdf_annotate_list", {{"doc", 1}}),
                                 update("move", mark, {{"rect", {172, 300, 80, 26}}}),
                                 update("recolour", stamp, {{"color", "#0000ff"}, {"rect", {300, 500, 80, 40}}}),
                                 update("far-ink", ink, {{"ink", {{{0, 0}, {1e30, 0}}}}}),
                                 request("after", "pdf_annotate_list", {{"doc", 1}}),
                                 request("save", "pdf_save_as", {{"doc", 1}, {"path", again.string()}})});

  ASSERT_TRUE(run.reply("square").contains("ok")) << run.reply("square").dump();
  EXPECT_EQ(run.reply("square")["ok"]["undoLabel"], "edit_annotation");
  // The polygon was named as "12", without a generation. The answer is "read only" and not "not
  // found", so the short form was understood as object 12.
  EXPECT_EQ(run.error_code("polygon"), "ANNOTATION_READ_ONLY");
  EXPECT_EQ(run.error_code("missing"), "ANNOTATION_NOT_FOUND");
  EXPECT_EQ(run.error_code("not-an-id"), "ANNOTATION_NOT_FOUND");
  // Object 3 exists but is the page itself. An id counts only if a page lists it among its
  // annotations, so an update can't overwrite some other object.
  EXPECT_EQ(run.error_code("link-page"), "ANNOTATION_NOT_FOUND");
  // The negative width makes the rectangle unusable, but the request succeeds: the rectangle is
  // skipped and the opacity from the same Spec is applied.
  ASSERT_TRUE(run.reply("bad-rect").contains("ok")) << run.reply("bad-rect").dump();

  const DriverJson& after = run.reply("after")["ok"];
  const DriverJson* square = listed(after, "10 0");
  // The pointer is dereferenced in the checks below, so the test has to stop here if the square is
  // missing.
  ASSERT_TRUE(square);
  EXPECT_EQ((*square)["fill"], nullptr);
  // The square was updated twice, and the results add up: width and contents come from the first
  // update, opacity from the second. The colour was in neither Spec and keeps its value from the
  // file.
  EXPECT_EQ((*square)["color"], "#ff0000");
  EXPECT_EQ((*square)["width"], 3);
  EXPECT_EQ((*square)["opacity"].get<float>(), 0.5f);
  EXPECT_EQ((*square)["contents"], "checked");
  // Neither update may move the square, although the second one contained a rectangle.
  EXPECT_EQ((*square)["rect"], (*listed(run.reply("before")["ok"], "10 0"))["rect"]);
  // An update writes a new modification date, whereas the creation date below stays as it was.
  EXPECT_NE((*square)["modified"], "D:20000101000000Z");
  EXPECT_EQ(after[0]["id"], "10 0");  // its place in /Annots

  const std::string object = shown(saved, 10);
  // With the fill cleared, /IC has to leave the dictionary altogether. The entries that have no
  // counterpart in a Spec must survive, which shows that the existing dictionary is changed and
  // not replaced by a new one.
  EXPECT_FALSE(contains(object, "/IC")) << object;
  EXPECT_TRUE(contains(object, "/NM (keep-me)")) << object;
  EXPECT_TRUE(contains(object, "/CreationDate (D:20000101000000Z)")) << object;
  EXPECT_TRUE(contains(object, "/T (Ann)")) << object;
  EXPECT_TRUE(contains(object, "/Private (kept)")) << object;
  EXPECT_FALSE(contains(object, "/M (D:20000101000000Z)")) << object;
  // The annotation has to point to a new appearance, because object 11 is deleted and the old
  // reference would lead nowhere.
  EXPECT_FALSE(contains(object, "/AP << /N 11 0 R")) << object;
  // The old generated appearance is gone from the file.
  EXPECT_FALSE(contains(shown(saved, 11), "QVAP")) << shown(saved, 11);
  // Exit code 0 from the check means that qpdf found neither errors nor warnings in the file.
  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);

  // The highlight moved by 100 right and 200 down took its quadrilaterals.
  ASSERT_TRUE(moved.reply("move").contains("ok")) << moved.reply("move").dump();
  // Both listings come from the second run, so the comparison covers the move alone. The two
  // quadrilaterals together cover x 72 to 152 and y 100 to 126, a box of 80 by 26. The new
  // rectangle has that same size, so nothing is scaled.
  const DriverJson& old_quads = (*listed(moved.reply("before")["ok"], mark))["quads"];
  const DriverJson& new_quads = (*listed(moved.reply("after")["ok"], mark))["quads"];
  ASSERT_EQ(new_quads.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // A small tolerance is allowed because the coordinates are written to the PDF and read back as
    // floats.
    EXPECT_NEAR(new_quads[i]["x"].get<float>(), old_quads[i]["x"].get<float>() + 100, 0.01) << i;
    EXPECT_NEAR(new_quads[i]["y"].get<float>(), old_quads[i]["y"].get<float>() + 200, 0.01) << i;
    EXPECT_NEAR(new_quads[i]["w"].get<float>(), old_quads[i]["w"].get<float>(), 0.01) << i;
  }

  // A failed update leaves the annotation as it was.
  EXPECT_EQ(moved.error_code("far-ink"), "INVALID_ANNOTATION");
  // The point at 1e30 is refused with an error, unlike a bad rectangle, which is skipped. The
  // strokes have to be the same in both listings.
  EXPECT_EQ((*listed(moved.reply("after")["ok"], ink))["ink"], (*listed(moved.reply("before")["ok"], ink))["ink"]);
  // The image stamp is redrawn around the same image object.
  ASSERT_TRUE(moved.reply("recolour").contains("ok")) << moved.reply("recolour").dump();
  // The listing has to recognise the redrawn stamp as an image stamp still, now with the new
  // width.
  const DriverJson& recoloured = *listed(moved.reply("after")["ok"], stamp);
  EXPECT_TRUE(recoloured["image"]);
  EXPECT_EQ(recoloured["rect"]["w"], 80);
  auto image_number = [&](const fs::path& file) {
    QPDF qpdf;
    qpdf.processFile(file.string().c_str());
    // The stamp's id has the form "number generation"; stoi stops at the space and gives the
    // object number. From there the path goes through the normal appearance stream and its
    // resources to the image, whose own object number is returned.
    QPDFObjectHandle normal = qpdf.getObjectByID(std::stoi(stamp), 0).getKey("/AP").getKey("/N");
    return normal.getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0").getObjectID();
  };
  // A direct or missing image would give 0, and two zeros would satisfy the comparison below
  // without proving anything.
  EXPECT_NE(image_number(saved), 0);
  // The same number in both files means that the new appearance refers to the existing image and
  // no second copy was stored.
  EXPECT_EQ(image_number(again), image_number(saved));
  EXPECT_EQ(run_qpdf_tool("--check " + again.string()).exit_code, 0);
}
