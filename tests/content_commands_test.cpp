// The content-editing commands through the headless driver: the object list,
// added and edited text, moves and deletions, images, whiteout and links.
// Written files are read back with poppler (pdftotext, pdffonts,
// pdfimages), qpdf and the program's own renders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <qpdf/QPDF.hh>

#include <sstream>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Tests queue their requests into one driver run and look at the replies afterwards, by request
// id. A reply without "ok" is recorded as a failure but does not stop the test: the whole reply is
// returned instead, so later checks fail with its text. The result refers into the run, which must
// outlive it.
const DriverJson& ok(const DriverRun& run, const DriverJson& id) {
  const auto& reply = run.reply(id);
  EXPECT_TRUE(reply.contains("ok")) << id << ": " << reply.dump();
  return reply.contains("ok") ? reply["ok"] : reply;
}

// The arguments are taken by value, so a call can pass a literal and the document and page are
// added here. Document 1 is the one the run opened: each run in these tests opens a single file.
// Pages count from 0.
DriverJson content(const DriverJson& id, const std::string& command, DriverJson args, int page = 0) {
  args["doc"] = 1;
  args["page"] = page;
  return request(id, "pdf_content_" + command, std::move(args));
}

DriverJson objects(const DriverJson& id, int page = 0) { return content(id, "objects", DriverJson::object(), page); }

// The request id is fixed, so a run can use this once; tests read the first revision and the page
// count back under "open". A file that needs a password is opened with its own request instead.
DriverJson open(const fs::path& file) { return request("open", "pdf_open", {{"path", file.string()}}); }

DriverJson save_as(const DriverJson& id, const fs::path& file) {
  return request(id, "pdf_save_as", {{"doc", 1}, {"path", file.string()}});
}

// At scale 1 a pixel is a point, so the pixel areas tested later can be written in the same
// numbers as the rectangles sent to the commands.
DriverJson render(const DriverJson& id, int page) {
  return request(id, "pdf_render", {{"doc", 1}, {"page", page}, {"scale", 1}});
}

// The position is given on the page as displayed, measured down from its top, and y is where the
// text begins, not its baseline.
DriverJson new_text_args(float x, float y, const std::string& text, float size = 12, const std::string& color = "#ff0000") {
  return {{"x", x}, {"y", y}, {"text", text}, {"size", size}, {"color", color}};
}

// Rectangles have their top-left corner at x, y with y growing downwards, unlike in the PDF
// itself. On a page 792 high, an image drawn from y = 100 to 140 in the content is y = 652, h = 40
// here.
DriverJson rect(float x, float y, float w, float h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

// Half a point absorbs rounding in measured bounds. Tests that need a computed or unchanged
// position pass a smaller tolerance.
void expect_rect_near(const DriverJson& actual, float x, float y, float w, float h, float tolerance = 0.5f) {
  EXPECT_NEAR(actual["x"].get<float>(), x, tolerance) << actual.dump();
  EXPECT_NEAR(actual["y"].get<float>(), y, tolerance) << actual.dump();
  EXPECT_NEAR(actual["w"].get<float>(), w, tolerance) << actual.dump();
  EXPECT_NEAR(actual["h"].get<float>(), h, tolerance) << actual.dump();
}

// The listed object with that index, or null.
DriverJson listed(const DriverJson& list, int index) {
  // The index is the object's place on the page, not in the list, because paths are not listed: on
  // the page of objects_pdf, index 3 is the second entry.
  for (const auto& entry : list) {
    if (entry["index"] == index) return entry;
  }
  // Null stands for an index that is not listed, which is also the case for a path that does exist
  // on the page.
  return nullptr;
}

// A Letter page holding, in this order: a stroked path, "Hello" in red 12 pt
// Helvetica (not embedded) at (72, 700), a second path and a 2 x 2 image
// (object 7) drawn 50 x 40 at (100, 100); annotations as annots (object 6 is
// a Text annotation) and further objects from 8 on.
std::string objects_pdf(int rotate = 0, const std::string& annots = "[6 0 R]",
                        const std::vector<std::string>& extra = {}) {
  // The page indices follow the drawing order: path 0, text 1, path 2, image 3. The paths around
  // the text make page indices and list positions differ, so a mix-up of the two shows.
  const std::string stream =
      "0 0 1 RG 2 w 10 10 m 60 10 l S BT /F1 12 Tf 1 0 0 rg 72 700 Td (Hello) Tj ET 10 30 m 60 40 l S "
      "q 50 0 0 40 100 100 cm /Im1 Do Q";
  // An object's number is its place in this vector, starting at 1: the font is 3, the page 4, the
  // content 5. Inserting one in the middle would break the references written into the strings.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
          (rotate ? " /Rotate " + std::to_string(rotate) : std::string()) +
          (annots.empty() ? std::string() : " /Annots " + annots) +
          " /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 7 0 R >> >> /Contents 5 0 R >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /Contents (note) >>",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Length 9 >>\nstream\n00FF00FF>\nendstream",
  };
  // Appended last, so the first extra object is number 8 and the seven fixed ones keep theirs.
  // Callers rely on this when annots says "8 0 R".
  objects.insert(objects.end(), extra.begin(), extra.end());
  return pdf_from_objects(objects);
}

// Whether any pixel of the rectangle is clearly darker than the paper.
bool has_ink(const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  // The right and bottom edges are excluded, and the area is cut to the image. An area wholly
  // outside, or an image that is empty, therefore has no ink, so a check for no ink means
  // something only beside one that finds some.
  for (uint32_t y = y0; y < y1 && y < image.height; ++y) {
    for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
      const auto p = image.at(x, y);
      // One dark channel is enough, so colours count as ink too: pure red is (255, 0, 0). Faint
      // grey at the edge of a glyph, with all channels at 200 or above, does not.
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) return true;
    }
  }
  return false;
}

// The run must have been given this directory as its bytes_dir, where the reply's bytes lie under
// the request's id. A reply that cannot be parsed fails the test and gives an empty image, so the
// checks after it can still run.
RgbaImage rendered(const fs::path& dir, const std::string& id) {
  auto image = parse_rgba_reply(read_file_bytes(dir / (id + ".bin")));
  EXPECT_TRUE(image) << id;
  return image.value_or(RgbaImage{});
}

// Whether `pdfimages -list` shows an image of that pixel size (its width
// and height are the fourth and fifth columns).
bool lists_image(const std::string& listing, int width, int height) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    // The size test keeps columns[4] within range on short lines, such as an empty one. A row
    // beginning "1 0 image 4000 3000" matches 4000 x 3000; the heading row has words in those
    // columns and never matches.
    if (columns.size() > 4 && columns[3] == std::to_string(width) && columns[4] == std::to_string(height)) return true;
  }
  return false;
}

// What the tests compare of an annotation. The object number shows whether an edit left an
// annotation in place or wrote it anew; uri stays empty and rect without numbers when the file has
// none.
struct PageAnnotation {
  int number = 0;  // 0 for a direct dictionary
  std::string subtype;
  std::string uri;
  std::vector<double> rect;
  bool has_dest = false;
};

// Reads the written file with qpdf, independently of the program under test, so a wrong write
// cannot be hidden by an equally wrong read. The page counts from 0, and one beyond the last
// throws, which fails the test.
std::vector<PageAnnotation> page_annotations(const fs::path& file, size_t page = 0, const std::string& password = "") {
  QPDF qpdf;
  qpdf.setSuppressWarnings(true);
  qpdf.processFile(file.string().c_str(), password.empty() ? nullptr : password.c_str());
  std::vector<PageAnnotation> out;
  QPDFObjectHandle page_object = qpdf.getAllPages().at(page);
  QPDFObjectHandle annots = page_object.getKey("/Annots");
  // A page without the key gives a null object here, so no list and a list of the wrong type both
  // come out as no annotations.
  if (!annots.isArray()) return out;
  for (QPDFObjectHandle annotation : annots.aitems()) {
    PageAnnotation entry;
    entry.number = annotation.isIndirect() ? annotation.getObjectID() : 0;
    entry.subtype = annotation.getKey("/Subtype").isName() ? annotation.getKey("/Subtype").getName() : "";
    QPDFObjectHandle action = annotation.getKey("/A");
    // The types are checked at each step because a missing key reads as null: a link to a page has
    // no action, and its uri then stays empty.
    if (action.isDictionary() && action.getKey("/URI").isString()) entry.uri = action.getKey("/URI").getStringValue();
    if (annotation.getKey("/Rect").isArray()) {
      for (QPDFObjectHandle v : annotation.getKey("/Rect").aitems()) entry.rect.push_back(v.getNumericValue());
    }
    entry.has_dest = annotation.getKey("/Dest").isArray();
    out.push_back(entry);
  }
  return out;
}

}  // namespace

// The two paths must be missing from the list yet still count in the indices, so the text is 1 and
// the image 3. The document has one page, which makes page 1 the first one out of range.
TEST(ContentCommands, ObjectListShowsTextAndImagesWithTheirPageIndices) {
  const fs::path dir = fresh_test_dir("content-objects");
  const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf());
  const auto run = run_driver({open(source), objects("list"), objects("beyond", 1),
                               request("state", "pdf_state", {{"doc", 1}})});
  const DriverJson& list = ok(run, "list");
  ASSERT_EQ(list.size(), 2u) << list.dump();
  const DriverJson text = list[0];
  EXPECT_EQ(text["index"], 1);
  EXPECT_EQ(text["kind"], "text");
  EXPECT_EQ(text["text"], "Hello");
  EXPECT_NEAR(text["fontSize"].get<float>(), 12, 0.01);
  EXPECT_EQ(text["color"], "#ff0000");
  EXPECT_FALSE(text["fontName"].get<std::string>().empty());  // PDFium's family (a substitute here)
  EXPECT_NEAR(text["rect"]["x"].get<float>(), 72, 1.5);
  // The page is 792 high and the baseline is at 700 in the content, so at 92 from the top.
  // Capitals of 12 points rise less than 14 above it, which puts the top of the text between 78
  // and 92.
  EXPECT_GT(text["rect"]["y"].get<float>(), 78);  // above the baseline at 92
  EXPECT_LT(text["rect"]["y"].get<float>(), 92);
  const DriverJson image = list[1];
  EXPECT_EQ(image["index"], 3);
  EXPECT_EQ(image["kind"], "image");
  // The image's lower edge is at 100 and it is 40 high, so its top is at 792 - 140 = 652.
  expect_rect_near(image["rect"], 100, 652, 50, 40);
  for (const char* key : {"text", "fontSize", "color", "fontName"}) EXPECT_TRUE(image[key].is_null()) << key;
  EXPECT_EQ(run.error_code("beyond"), "PAGE_OUT_OF_RANGE");
  // A document opens at revision 1; neither listing its objects nor a refused request raises it.
  EXPECT_EQ(ok(run, "state")["revision"], 1);
}

// One run adds Latin, Korean and Thai text to an upright page and wide letters to one turned by 90
// degrees. The file is saved before the refused calls and the undos, so the saved copy holds the
// four additions. One colour is sent without its "#", which is accepted.
TEST(ContentCommands, AddedTextIsEmbeddedReadsBackInEveryScriptAndStandsUpright) {
  const fs::path dir = fresh_test_dir("content-add-text");
  const fs::path source = write_fixture(dir / "two.pdf", make_pdf({{}, {.rotate = 90}}));
  const fs::path saved = dir / "added.pdf";
  const std::string korean = "안녕하세요 세계";
  const std::string thai = "สวัสดีครับ";
  const auto run = run_driver(
      {open(source),
       content("lines", "add_text", {{"spec", new_text_args(72, 100, "Hello\n\nWorld")}}),
       content("korean", "add_text", {{"spec", new_text_args(72, 300, korean, 14, "#000000")}}),
       content("thai", "add_text", {{"spec", new_text_args(72, 400, thai, 14, "000000")}}),
       content("turned", "add_text", {{"spec", new_text_args(100, 100, "WWWW", 30, "#000000")}}, 1),
       objects("list"), render("render", 1), save_as("save", saved),
       content("blank", "add_text", {{"spec", new_text_args(72, 100, " \n\n ")}}),
       content("color", "add_text", {{"spec", new_text_args(72, 100, "x", 12, "#ff00")}}),
       request("undo", "pdf_undo", {{"doc", 1}}), request("undo2", "pdf_undo", {{"doc", 1}}),
       request("after-undo", "pdf_page_plain_text", {{"doc", 1}, {"page", 0}})},
      {.bytes_dir = dir});
  EXPECT_EQ(ok(run, "lines")["undoLabel"], "add_text");
  // Revision 1 is the opened file and each of the four additions takes one more, this being the
  // last.
  EXPECT_EQ(ok(run, "turned")["revision"], 5);

  // Two lines, a blank one between them: baselines 2 x 1.25 x 12 apart.
  const DriverJson& list = ok(run, "list");
  std::vector<DriverJson> latin;
  for (const auto& entry : list) {
    if (entry["text"] == "Hello" || entry["text"] == "World") latin.push_back(entry);
  }
  ASSERT_EQ(latin.size(), 2u) << list.dump();
  for (const auto& entry : latin) {
    EXPECT_EQ(entry["color"], "#ff0000");
    EXPECT_NEAR(entry["fontSize"].get<float>(), 12, 0.01);
    EXPECT_NEAR(entry["rect"]["x"].get<float>(), 72, 2);
  }
  // The blank line makes no text object but still takes up its height: one line is 1.25 x 12 = 15
  // points, so the two texts are 30 apart, not 15.
  EXPECT_NEAR(latin[1]["rect"]["y"].get<float>() - latin[0]["rect"]["y"].get<float>(), 30, 1.5);
  // The first line's ascender line at the clicked y: its capitals start a
  // little below.
  EXPECT_GE(latin[0]["rect"]["y"].get<float>(), 100);
  EXPECT_LT(latin[0]["rect"]["y"].get<float>(), 104);

  // UTF-8 output is asked for so that the Korean and Thai can be compared byte for byte with the
  // strings in this test.
  const std::string poppler = run_tool("pdftotext -enc UTF-8 " + shell_quote(saved) + " -").output;
  for (const std::string& text : {std::string("Hello"), std::string("World"), korean, thai}) {
    EXPECT_TRUE(contains(poppler, text)) << text << "\n" << poppler;
  }
  const std::string fonts = run_tool("pdffonts " + shell_quote(saved)).output;
  // Every added font is an embedded CID TrueType font: "Identity-H" is
  // followed by the "emb" column.
  size_t added_fonts = 0;
  std::istringstream font_lines(fonts);
  for (std::string line; std::getline(font_lines, line);) {
    if (!contains(line, "CID TrueType")) continue;
    ++added_fonts;
    // The type itself contains a space, so counting columns from the left would be unreliable;
    // reading starts at the encoding instead. A row without "Identity-H" makes substr throw, which
    // fails the test.
    std::istringstream words(line.substr(line.find("Identity-H")));
    std::string encoding, embedded;
    words >> encoding >> embedded;
    EXPECT_EQ(embedded, "yes") << line;
  }
  EXPECT_GE(added_fonts, 3u) << fonts;  // Latin, Korean and Thai

  // The turned page: a line of wide letters along the displayed horizontal,
  // its top at y = 100.
  const RgbaImage image = rendered(dir, "render");
  // The Letter page is 612 wide, so a width of 792 shows that the render is turned as the page is
  // displayed. It is asserted first because an empty image would pass the checks for no ink.
  ASSERT_EQ(image.width, 792u);
  EXPECT_TRUE(has_ink(image, 100, 100, 130, 130));
  EXPECT_TRUE(has_ink(image, 170, 100, 200, 130));
  // Sideways text would run down from the clicked point into this area. Ink at x = 100 and again
  // beyond 170, with none here, shows that the line runs across.
  EXPECT_FALSE(has_ink(image, 100, 140, 130, 300));
  EXPECT_FALSE(has_ink(image, 0, 0, 792, 95));

  EXPECT_EQ(run.error_code("blank"), "EMPTY_TEXT");
  EXPECT_EQ(run.error_code("color"), "INVALID_COLOR");
  // Undo is a new revision, not a return to the old number: 5 becomes 6.
  EXPECT_EQ(ok(run, "undo")["revision"], 6);  // the refused calls changed nothing
  // The first undo takes back the text on the turned page and the second the Thai, the latest
  // additions first. "Hello" was added before both and stays.
  EXPECT_FALSE(contains(ok(run, "after-undo").get<std::string>(), thai));
  EXPECT_TRUE(contains(ok(run, "after-undo").get<std::string>(), "Hello"));
}

// The edits build on one another, so their order matters. The added "abc" becomes object 4, after
// the image at 3, and both edits of it use that index: a replacement must take the place of the
// text it replaces.
TEST(ContentCommands, TextIsEditedInPlaceOrReplacedAndTakesTheAskedSize) {
  const fs::path dir = fresh_test_dir("content-edit-text");
  const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf());
  const fs::path saved = dir / "edited.pdf";
  const auto edit = [](const DriverJson& id, int index, DriverJson change) {
    return content(id, "edit_text", {{"index", index}, {"change", std::move(change)}});
  };
  const auto run = run_driver({
      open(source),
      objects("before-edit"),
      edit("colour", 1, {{"text", "Hello"}, {"color", "#0000ff"}}),
      edit("size", 1, {{"text", "Help me"}, {"size", 20}}),
      objects("standard"),
      content("add", "add_text", {{"spec", new_text_args(72, 300, "abc", 10, "#000000")}}),
      edit("missing-glyph", 4, {{"text", "Quiz"}}),
      edit("same-glyphs", 4, {{"text", "zuiQ"}}),
      objects("embedded"),
      edit("beyond", 9, {{"text", "x"}}),
      edit("image", 3, {{"text", "x"}}),
      edit("blank", 1, {{"text", "   "}}),
      edit("bad-colour", 1, {{"text", "x"}, {"color", "#12345g"}}),
      save_as("save", saved),
  });
  EXPECT_EQ(ok(run, "colour")["method"], "inPlace");
  EXPECT_EQ(ok(run, "colour")["state"]["undoLabel"], "edit_text");
  // The new text has letters that "Hello" lacks. The font is not embedded, so there is no subset
  // in the file to limit them, and the text object can be kept.
  EXPECT_EQ(ok(run, "size")["method"], "inPlace");
  const DriverJson standard = listed(ok(run, "standard"), 1);
  EXPECT_EQ(standard["text"], "Help me");
  EXPECT_EQ(standard["color"], "#0000ff");
  EXPECT_EQ(standard["fontName"], listed(ok(run, "before-edit"), 1)["fontName"]);  // its own font kept
  EXPECT_NEAR(standard["fontSize"].get<float>(), 20, 0.01);

  // "abc" embeds a subset of a, b and c: Q is not in it.
  EXPECT_EQ(ok(run, "missing-glyph")["method"], "replaced");
  const DriverJson replaced = listed(ok(run, "embedded"), 4);
  // This list was read after both edits of object 4, hence "zuiQ" and not "Quiz". Neither edit
  // named a size, so the 10 points of the added text must have been carried over to the
  // replacement.
  EXPECT_EQ(replaced["text"], "zuiQ") << ok(run, "embedded").dump();
  EXPECT_NEAR(replaced["fontSize"].get<float>(), 10, 0.01);
  EXPECT_NEAR(replaced["rect"]["x"].get<float>(), 72, 2);
  EXPECT_TRUE(run.reply("same-glyphs").contains("ok")) << run.reply("same-glyphs").dump();

  // The page's last index is 4 here, so 9 does not exist, while 3 exists but is the image. The
  // refused colour has the right length but ends in a letter that is no hex digit.
  EXPECT_EQ(run.error_code("beyond"), "OBJECT_NOT_FOUND");
  EXPECT_EQ(run.error_code("image"), "NOT_TEXT");
  EXPECT_EQ(run.error_code("blank"), "EMPTY_TEXT");
  EXPECT_EQ(run.error_code("bad-colour"), "INVALID_COLOR");
  const std::string poppler = run_tool("pdftotext " + shell_quote(saved) + " -").output;
  EXPECT_TRUE(contains(poppler, "Help me")) << poppler;
  EXPECT_TRUE(contains(poppler, "zuiQ")) << poppler;
}

// A move, a refused resize and a deletion in one run, with the list read after each change to
// follow how indices shift and come back.
TEST(ContentCommands, ObjectsMoveResizeAndDelete) {
  const fs::path dir = fresh_test_dir("content-move");
  const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf());
  const auto run = run_driver({
      open(source),
      objects("before"),
      content("image", "transform", {{"index", 3}, {"rect", rect(300, 300, 100, 50)}}),
      content("thin", "transform", {{"index", 3}, {"rect", rect(300, 300, 0.5, 50)}}),
      request("state", "pdf_state", {{"doc", 1}}),
      objects("moved"),
      content("beyond", "delete", {{"index", 4}}),
      content("delete", "delete", {{"index", 0}}),
      objects("deleted"),
      request("undo", "pdf_undo", {{"doc", 1}}),
      objects("undone"),
  });
  ASSERT_EQ(ok(run, "before").size(), 2u);
  EXPECT_EQ(ok(run, "image")["undoLabel"], "move_object");
  EXPECT_EQ(run.error_code("thin"), "INVALID_RECT");
  // Only the first move counts: opening is 1, the move 2. The rectangle half a point wide was
  // refused without a trace.
  EXPECT_EQ(ok(run, "state")["revision"], 2);
  expect_rect_near(listed(ok(run, "moved"), 3)["rect"], 300, 300, 100, 50);

  // Four objects have the indices 0 to 3, so 4 is the first that does not exist.
  EXPECT_EQ(run.error_code("beyond"), "OBJECT_NOT_FOUND");
  EXPECT_EQ(ok(run, "delete")["undoLabel"], "delete_object");
  const DriverJson& deleted = ok(run, "deleted");
  ASSERT_EQ(deleted.size(), 2u);
  // Deleting the path at 0 moves the others down by one: the text goes from 1 to 0 and the image
  // from 3 to 2. A caller must list the objects again before its next edit.
  EXPECT_EQ(deleted[0]["index"], 0);
  EXPECT_EQ(deleted[1]["index"], 2);
  // One undo brings back the deleted path, and with it the old indices, but not the image's first
  // place: the move was a step of its own.
  EXPECT_EQ(listed(ok(run, "undone"), 1)["text"], "Hello");
  expect_rect_near(listed(ok(run, "undone"), 3)["rect"], 300, 300, 100, 50);
}

// What counts as no change is wider than equality: a size of 12.01 for 12, a space added at the
// end and the colour in capitals are all taken as what is there already.
TEST(ContentCommands, EditsThatChangeNothingMakeNoUndoStep) {
  // "Hello" is red 12 pt Helvetica; the image is drawn 50 x 40 at (100, 100).
  const fs::path dir = fresh_test_dir("content-no-change");
  const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf());
  const auto edit = [](const DriverJson& id, DriverJson change) {
    return content(id, "edit_text", {{"index", 1}, {"change", std::move(change)}});
  };
  const auto run = run_driver({
      open(source),
      edit("same-text", {{"text", "Hello"}}),
      edit("same-size", {{"text", "Hello"}, {"size", 12.01}}),
      edit("same-colour", {{"text", "Hello "}, {"color", "#FF0000"}}),
      content("same-place", "transform", {{"index", 3}, {"rect", rect(100, 652, 50, 40)}}),
      request("unchanged", "pdf_state", {{"doc", 1}}),
      objects("listed"),
      edit("new-colour", {{"text", "Hello"}, {"color", "#0000ff"}}),
  });
  const int revision = ok(run, "open")["revision"].get<int>();
  for (const char* id : {"same-text", "same-size", "same-colour"}) {
    EXPECT_EQ(ok(run, id)["state"]["revision"], revision) << id;
    // The reply has the form of a successful edit in place, so a caller cannot tell from the
    // method that nothing was done; the revision shows it.
    EXPECT_EQ(ok(run, id)["method"], "inPlace") << id;
  }
  EXPECT_EQ(ok(run, "same-place")["revision"], revision);
  const DriverJson& state = ok(run, "unchanged");
  EXPECT_EQ(state["revision"], revision);
  // With no undo step and no unsaved mark, opening a text and confirming it unchanged does not
  // make the program ask to save.
  EXPECT_FALSE(state["canUndo"]);
  EXPECT_FALSE(state["dirty"]);
  EXPECT_EQ(listed(ok(run, "listed"), 1)["color"], "#ff0000");
  // The tolerance is much tighter than usual, so that even a small shift from rewriting the
  // image's matrix would show.
  expect_rect_near(listed(ok(run, "listed"), 3)["rect"], 100, 652, 50, 40, 0.01f);
  // A real change still is one.
  EXPECT_EQ(ok(run, "new-colour")["state"]["revision"], revision + 1);
  EXPECT_EQ(ok(run, "new-colour")["state"]["undoLabel"], "edit_text");
}

// Text keeps its proportions: a rectangle twice as wide as its bounds but as
// high leaves its size, and its top-left corner lands on the rectangle's.
TEST(ContentCommands, MovedTextKeepsItsProportionsAlsoOnATurnedPage) {
  for (int rotate : {0, 90}) {
    const fs::path dir = fresh_test_dir("content-move-text-" + std::to_string(rotate));
    const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf(rotate));
    // The bounds depend on the font PDFium takes for Helvetica, so a first run measures them. The
    // second opens the untouched file again and moves the text by those numbers.
    const auto first = run_driver({open(source), objects("list")});
    const DriverJson bounds = listed(ok(first, "list"), 1)["rect"];
    ASSERT_FALSE(bounds.is_null());
    const float w = bounds["w"], h = bounds["h"];
    const auto run = run_driver({open(source),
                                 content("move", "transform", {{"index", 1}, {"rect", rect(200, 150, 2 * w, h)}}),
                                 objects("list")});
    ok(run, "move");
    // The width asked for was 2 * w, but w is expected: the height allows no larger scale, and
    // stretching only the width would distort the letters.
    expect_rect_near(listed(ok(run, "list"), 1)["rect"], 200, 150, w, h);
  }
}

TEST(ContentCommands, ImagesAreAddedCentredAndReplacedInPlace) {
  const fs::path dir = fresh_test_dir("content-images");
  const fs::path source = write_fixture(dir / "objects.pdf", objects_pdf());
  const fs::path saved = dir / "images.pdf";
  // Grey at 8 bits takes one byte a pixel, so 4000 x 3000 needs the 12,000,000 samples given. The
  // picture is far larger than the page, which forces the addition to scale it down.
  const fs::path big = write_fixture(dir / "big.png", encode_test_png({.width = 4000,
                                                                        .height = 3000,
                                                                        .color_type = 0,
                                                                        .bit_depth = 8,
                                                                        .samples = std::vector<uint8_t>(12'000'000, 90)}));
  const fs::path square = write_fixture(dir / "square.jpg", encode_test_jpeg(30, 30, 0, 128, 255));
  const fs::path gif = write_fixture(dir / "picture.gif", "GIF89a");
  const fs::path pipe = dir / "pipe.png";
  // Opening a pipe to read waits for a writer, and none ever comes here. The command has to refuse
  // it as no regular file; otherwise the driver would hang instead of answering FILE_NOT_FOUND.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto run = run_driver({
      open(source),
      content("add", "add_image", {{"path", big.string()}, {"rect", nullptr}}),
      content("replace", "replace_image", {{"index", 3}, {"path", square.string()}}),
      objects("list"),
      content("not-image", "replace_image", {{"index", 1}, {"path", square.string()}}),
      content("beyond", "replace_image", {{"index", 40}, {"path", square.string()}}),
      content("gif", "add_image", {{"path", gif.string()}}),
      content("pipe", "add_image", {{"path", pipe.string()}}),
      content("placed", "add_image", {{"path", square.string()}, {"rect", rect(10, 20, 30, 60)}}),
      objects("placed-list"),
      save_as("save", saved),
  });
  EXPECT_EQ(ok(run, "add")["undoLabel"], "add_image");
  EXPECT_EQ(ok(run, "replace")["undoLabel"], "replace_image");
  const DriverJson& list = ok(run, "list");
  ASSERT_EQ(list.size(), 3u) << list.dump();
  // Replaced: same index and place, the new picture stretched to it.
  EXPECT_EQ(list[1]["index"], 3);
  // The new picture is square, 30 x 30 pixels, but the place is 50 x 40: replacing keeps the old
  // rectangle, not the new picture's proportions.
  expect_rect_near(list[1]["rect"], 100, 652, 50, 40);
  // Added last, 40 % of the page wide, centred.
  EXPECT_EQ(list[2]["index"], 4);
  // 40 % of 612 is 244.8 wide, and 3000 / 4000 of that is 183.6 high. Centred, the left edge is at
  // (612 - 244.8) / 2 = 183.6 and the top at (792 - 183.6) / 2 = 304.2.
  expect_rect_near(list[2]["rect"], 183.6f, 304.2f, 244.8f, 183.6f, 0.1f);

  EXPECT_EQ(run.error_code("not-image"), "NOT_IMAGE");
  EXPECT_EQ(run.error_code("beyond"), "OBJECT_NOT_FOUND");
  EXPECT_EQ(run.error_code("gif"), "UNSUPPORTED_IMAGE");
  EXPECT_EQ(run.error_code("pipe"), "FILE_NOT_FOUND");
  // The first addition has index 4, so this one is 5; the refused calls in between used up none. A
  // rectangle that is given is filled exactly, here by a square picture in 30 x 60.
  expect_rect_near(listed(ok(run, "placed-list"), 5)["rect"], 10, 20, 30, 60);

  const std::string images = run_tool("pdfimages -list " + shell_quote(saved)).output;
  // Scaling down applies to the place on the page only: the file keeps all the pixels of the large
  // picture.
  EXPECT_TRUE(lists_image(images, 4000, 3000)) << images;
  EXPECT_TRUE(lists_image(images, 30, 30)) << images;
}

TEST(ContentCommands, ImagesOnATurnedPageStandUprightAndCentred) {
  const fs::path dir = fresh_test_dir("content-images-turned");
  const fs::path source = write_fixture(dir / "turned.pdf", make_pdf({{.rotate = 90}}));
  // Black left half, white right half: upright, the dark side is on the left.
  std::vector<uint8_t> rgb(40 * 20 * 3, 255);
  // Three bytes a pixel in rows of 40; the columns 0 to 19 become black and the rest stays white.
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      for (int c = 0; c < 3; ++c) rgb[(y * 40 + x) * 3 + c] = 0;
    }
  }
  const fs::path half = write_fixture(dir / "half.png", encode_rgb_png(40, 20, rgb));
  const auto run = run_driver({open(source), content("add", "add_image", {{"path", half.string()}}),
                               objects("list"), render("render", 0)},
                              {.bytes_dir = dir});
  ok(run, "add");
  // 30 x 15 points centred on the displayed 792 x 612 page.
  expect_rect_near(ok(run, "list")[0]["rect"], 381, 298.5f, 30, 15);
  const RgbaImage image = rendered(dir, "render");
  // The picture spans x = 381 to 411, so its dark half ends at 396. Both areas stay two points
  // clear of that line. A mirrored or upside-down picture would have its ink in the other one.
  EXPECT_TRUE(has_ink(image, 383, 300, 394, 312));
  EXPECT_FALSE(has_ink(image, 398, 300, 409, 312));
}

// The areas are chosen around the two text lines: 126 to 150 covers the first, whose baseline is
// at 144, and the second starts below. A null colour gives white, and a colour may lack its "#"
// and have spaces around it, but not be shortened to three digits.
TEST(ContentCommands, WhiteoutCoversTheAreaButKeepsTheTextBeneath) {
  const fs::path dir = fresh_test_dir("content-whiteout");
  const fs::path source = write_fixture(dir / "text.pdf", make_pdf({{.lines = {"Covered words", "Visible words"}},
                                                                    {.rotate = 90}}));
  const fs::path saved = dir / "whiteout.pdf";
  // The first line's baseline is 144 points from the top.
  const auto run = run_driver({open(source),
                               content("white", "whiteout", {{"rect", rect(60, 126, 200, 24)}, {"color", nullptr}}),
                               content("red", "whiteout", {{"rect", rect(100, 50, 80, 40)}, {"color", " E11D48 "}}, 1),
                               content("short", "whiteout", {{"rect", rect(0, 0, 10, 10)}, {"color", "#fff"}}),
                               content("thin", "whiteout", {{"rect", rect(0, 0, 0.5f, 10)}}),
                               request("state", "pdf_state", {{"doc", 1}}),
                               render("page0", 0), render("page1", 1), save_as("save", saved)},
                              {.bytes_dir = dir});
  EXPECT_EQ(ok(run, "white")["undoLabel"], "whiteout");
  EXPECT_EQ(run.error_code("short"), "INVALID_COLOR");
  EXPECT_EQ(run.error_code("thin"), "INVALID_RECT");
  EXPECT_EQ(ok(run, "state")["revision"], 3);

  const RgbaImage page0 = rendered(dir, "page0");
  EXPECT_FALSE(has_ink(page0, 60, 126, 260, 150));
  EXPECT_TRUE(has_ink(page0, 60, 152, 260, 170));  // the second line still shows
  const std::string poppler = run_tool("pdftotext " + shell_quote(saved) + " -").output;
  // Whiteout only paints over the text. The words stay in the file and can still be extracted, so
  // it must not be taken for removal.
  EXPECT_TRUE(contains(poppler, "Covered words")) << poppler;

  // On the turned page the colour fills exactly the drawn area.
  const RgbaImage page1 = rendered(dir, "page1");
  const auto inside = page1.at(140, 70);
  // The colour sent was E11D48, which is 225, 29 and 72 in decimal.
  EXPECT_NEAR(inside[0], 225, 2);
  EXPECT_NEAR(inside[1], 29, 2);
  EXPECT_NEAR(inside[2], 72, 2);
  for (auto [x, y] : {std::pair{101, 51}, std::pair{178, 88}}) EXPECT_EQ(page1.at(x, y)[1], 29) << x << "," << y;
  // The area runs from 100 to 180 across and 50 to 90 down. These points lie three pixels outside
  // its four sides, those above just inside two corners. Green tells them apart: 29 in the colour,
  // 255 on paper.
  for (auto [x, y] : {std::pair{97, 70}, std::pair{183, 70}, std::pair{140, 47}, std::pair{140, 93}}) {
    EXPECT_EQ(page1.at(x, y)[1], 255) << x << "," << y;
  }
}

// The page is turned by 90 degrees, so a link's rectangle must be converted before it is written.
// Two links are accepted, three refused, and the file is saved once with both and once after an
// undo.
TEST(ContentCommands, LinksAreWrittenAtTheObjectLevelNextToTheOtherAnnotations) {
  const fs::path dir = fresh_test_dir("content-links");
  const fs::path source = write_fixture(dir / "turned.pdf", objects_pdf(90));
  const fs::path saved = dir / "linked.pdf";
  const fs::path undone = dir / "undone.pdf";
  const auto link = [](const DriverJson& id, DriverJson value) {
    return content(id, "add_link", {{"link", std::move(value)}});
  };
  const auto run = run_driver({
      open(source),
      link("web", {{"rect", rect(10, 20, 100, 50)}, {"uri", " example.com "}}),
      link("page", {{"rect", {0, 0, 20, 20}}, {"uri", nullptr}, {"targetPage", 0}}),
      link("ftp", {{"rect", rect(0, 0, 1, 1)}, {"uri", "ftp://x"}}),
      link("neither", {{"rect", rect(0, 0, 1, 1)}}),
      link("target", {{"rect", rect(0, 0, 1, 1)}, {"uri", "example.com"}, {"targetPage", 1}}),
      request("state", "pdf_state", {{"doc", 1}}),
      save_as("save", saved),
      request("undo", "pdf_undo", {{"doc", 1}}),
      save_as("save-undone", undone),
  });
  EXPECT_EQ(ok(run, "web")["undoLabel"], "add_link");
  EXPECT_EQ(run.error_code("ftp"), "INVALID_URI");
  EXPECT_EQ(run.error_code("neither"), "INVALID_LINK");
  // The document has one page, so target page 1 does not exist. The valid address beside it does
  // not save the request.
  EXPECT_EQ(run.error_code("target"), "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(ok(run, "state")["revision"], 3);

  const auto annotations = page_annotations(saved);
  ASSERT_EQ(annotations.size(), 3u);
  EXPECT_EQ(annotations[0].number, 6);  // untouched, same object number
  EXPECT_EQ(annotations[0].subtype, "/Text");
  EXPECT_EQ(annotations[1].subtype, "/Link");
  // The address was sent as "example.com" with spaces around it: they are trimmed and the missing
  // scheme is added.
  EXPECT_EQ(annotations[1].uri, "https://example.com");
  // On this page the displayed x is the PDF's y and the displayed y its x. The rectangle at 10, 20
  // of 100 x 50 so becomes x 20 to 70 and y 10 to 110.
  EXPECT_EQ(annotations[1].rect, (std::vector<double>{20, 10, 70, 110}));
  EXPECT_GT(annotations[1].number, 6);
  EXPECT_TRUE(annotations[2].has_dest);
  EXPECT_TRUE(annotations[2].uri.empty());
  EXPECT_EQ(run_qpdf_tool("--check " + shell_quote(saved)).exit_code, 0);
  // The undo took back only the link to a page; the note and the web link remain.
  EXPECT_EQ(page_annotations(undone).size(), 2u);
}

// A list that is a reference to something other than an array, or to
// nothing, still ends up showing the link.
TEST(ContentCommands, LinksReplaceAnAnnotationListThatIsNoArray) {
  struct Case {
    std::string name, annots;
    std::vector<std::string> extra;
  };
  // Objects 1 to 7 exist in the fixture, so 8 is the extra one and 9 names nothing. The last case
  // is the valid counterpart: an array kept as an object of its own, which must be extended, not
  // replaced.
  const Case cases[] = {
      {"number", "5", {}},
      {"dictionary-reference", "8 0 R", {"<< /Kind /NotAnArray >>"}},
      {"missing-reference", "9 0 R", {}},
      {"array-object", "8 0 R", {"[6 0 R]"}},
  };
  for (const Case& c : cases) {
    const fs::path dir = fresh_test_dir("content-links-" + c.name);
    const fs::path source = write_fixture(dir / "page.pdf", objects_pdf(0, c.annots, c.extra));
    const fs::path saved = dir / "linked.pdf";
    const auto run = run_driver({open(source),
                                 content("link", "add_link", {{"link", {{"rect", rect(10, 10, 20, 20)},
                                                                        {"uri", "https://example.com/a"}}}}),
                                 save_as("save", saved)});
    ASSERT_TRUE(run.reply("link").contains("ok")) << c.name << ": " << run.reply("link").dump();
    const auto annotations = page_annotations(saved);
    ASSERT_FALSE(annotations.empty()) << c.name;
    EXPECT_EQ(annotations.back().uri, "https://example.com/a") << c.name;
    // Only the real array had an entry to keep, the note, which makes two with the link. In the
    // other cases the link is alone.
    EXPECT_EQ(annotations.size(), c.name == "array-object" ? 2u : 1u) << c.name;
  }
}

// Every edit keeps the numbers of the annotations it does not touch, undo
// restores each step, and an encrypted document stays encrypted.
TEST(ContentCommands, EditsKeepAnnotationNumbersAndEncryption) {
  const fs::path dir = fresh_test_dir("content-encrypted");
  const fs::path source = write_fixture(dir / "locked.pdf", encrypt_pdf(objects_pdf(), "user", "owner", 4));
  const fs::path square = write_fixture(dir / "square.jpg", encode_test_jpeg(8, 8, 10, 200, 10));
  const fs::path saved = dir / "edited.pdf";
  const fs::path undone = dir / "undone.pdf";
  // The indices follow the edits before them. Deleting path 0 moves the image from 3 to 2, which
  // is why the replacement names 2 although the move named 3. Reordering these requests would aim
  // them at other objects.
  std::vector<DriverJson> requests = {
      request("open", "pdf_open", {{"path", source.string()}, {"password", "user"}}),
      content("text", "add_text", {{"spec", new_text_args(72, 200, "Secret note")}}),
      content("edit", "edit_text", {{"index", 1}, {"change", {{"text", "Hallo"}}}}),
      content("move", "transform", {{"index", 3}, {"rect", rect(300, 300, 60, 60)}}),
      content("delete", "delete", {{"index", 0}}),
      content("image", "add_image", {{"path", square.string()}}),
      content("replace", "replace_image", {{"index", 2}, {"path", square.string()}}),
      content("white", "whiteout", {{"rect", rect(400, 400, 50, 50)}}),
      content("link", "add_link", {{"link", {{"rect", rect(10, 10, 20, 20)}, {"uri", "example.com"}}}}),
      save_as("save", saved),
  };
  // One undo for each of the eight edits, so "undo7" is the last and must leave nothing to undo.
  for (int i = 0; i < 8; ++i) requests.push_back(request("undo" + std::to_string(i), "pdf_undo", {{"doc", 1}}));
  requests.push_back(save_as("save-undone", undone));
  const auto run = run_driver(requests);
  for (const char* id : {"text", "edit", "move", "delete", "image", "replace", "white", "link"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }
  EXPECT_TRUE(ok(run, "link")["encrypted"]);
  EXPECT_FALSE(ok(run, "undo7")["canUndo"]);

  // For this option qpdf's exit code 0 means that a password is needed, so saving did not drop the
  // encryption.
  EXPECT_EQ(run_qpdf_tool("--requires-password " + shell_quote(saved)).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--password=user --check " + shell_quote(saved)).exit_code, 0);
  const auto before = page_annotations(source, 0, "user");
  ASSERT_EQ(before.size(), 1u);
  const auto annotations = page_annotations(saved, 0, "user");
  ASSERT_EQ(annotations.size(), 2u);
  // The number is compared with that in the encrypted source, not with the 6 of the fixture, as
  // encrypting rewrites the file.
  EXPECT_EQ(annotations[0].number, before[0].number);
  EXPECT_EQ(annotations[0].subtype, "/Text");
  const std::string poppler = run_tool("pdftotext -upw user " + shell_quote(saved) + " -").output;
  EXPECT_TRUE(contains(poppler, "Secret note")) << poppler;
  EXPECT_TRUE(contains(poppler, "Hallo")) << poppler;

  const std::string restored = run_tool("pdftotext -upw user " + shell_quote(undone) + " -").output;
  EXPECT_TRUE(contains(restored, "Hello")) << restored;
  EXPECT_FALSE(contains(restored, "Secret")) << restored;
  EXPECT_EQ(page_annotations(undone, 0, "user").size(), 1u);
  EXPECT_EQ(run_qpdf_tool("--requires-password " + shell_quote(undone)).exit_code, 0);
}

// A page tree naming a missing object as its second page: both readers
// count three pages, but the second is no page dictionary. Edits of it fail
// cleanly and leave the document as it was; the third page takes a link.
TEST(ContentCommands, EditsOfAPageThatIsNoDictionaryFailCleanly) {
  const fs::path dir = fresh_test_dir("content-links-hostile");
  const fs::path source = write_fixture(
      dir / "missing-kid.pdf",
      assemble_pdf({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, 0, "<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] /Count 3 >>"},
                    {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 10 0 R >>"},
                    {4, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 10 0 R >>"},
                    {10, 0, "<< >>", "0 0 1 rg 10 10 50 50 re f"}}));
  const fs::path saved = dir / "linked.pdf";
  const DriverJson link = {{"rect", rect(10, 10, 20, 20)}, {"uri", "example.com"}};
  const auto run = run_driver({open(source), content("missing-link", "add_link", {{"link", link}}, 1),
                               content("missing-text", "add_text", {{"spec", new_text_args(10, 10, "x")}}, 1),
                               request("state", "pdf_state", {{"doc", 1}}),
                               content("last", "add_link", {{"link", link}}, 2), save_as("save", saved)});
  // Asserted before any reply is read: if the driver had crashed on the missing page, the other
  // checks would say nothing useful.
  ASSERT_EQ(run.exit_code, 0) << "the driver went down";
  ASSERT_EQ(ok(run, "open")["pageCount"], 3);
  EXPECT_EQ(run.error_code("missing-link"), "PDF_REWRITE_FAILED");
  // Any proper command error will do here; the code is left open because the text and the link
  // fail at different points.
  EXPECT_TRUE(is_command_error(run.reply("missing-text"))) << run.reply("missing-text").dump();
  EXPECT_EQ(ok(run, "state")["revision"], 1);
  EXPECT_FALSE(ok(run, "state")["canUndo"]);
  ok(run, "last");
  const auto annotations = page_annotations(saved, 2);
  ASSERT_EQ(annotations.size(), 1u);
  EXPECT_EQ(annotations[0].uri, "https://example.com");
}

namespace {

// PDFium drops inline images when it writes a page back: an edit anywhere on
// such a page must keep them (as image objects), and undo must give back the
// page as it was.
TEST(ContentCommands, EditsKeepInlineImagesOfThePage) {
  const fs::path dir = fresh_test_dir("content-inline-images");
  // The matrix draws the image 100 x 100 with its lower-left corner at (200, 392), so on the
  // render it covers x 200 to 300 and y 300 to 400. Its four pixels are all red.
  const std::string inline_image =
      "q 100 0 0 100 200 392 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF0000FF0000FF0000FF0000> EI Q";
  const fs::path source = write_fixture(dir / "inline.pdf", make_pdf({{.text = "Inline", .extra_content = inline_image}}));
  const fs::path saved = dir / "edited.pdf";
  // Deleting the heading (object 0) makes PDFium write the whole page anew.
  const auto run = run_driver({open(source), content("delete", "delete", {{"index", 0}}),
                               render("edited", 0), save_as("save", saved), request("undo", "pdf_undo", {{"doc", 1}}),
                               render("undone", 0)},
                              {.bytes_dir = dir});
  ASSERT_TRUE(ok(run, "delete").contains("revision")) << ok(run, "delete").dump();
  for (const char* id : {"edited", "undone"}) {
    // This is the centre of the image. White paper has 255 in red as well, so the green value of 0
    // is what proves that the image is still drawn, after the edit and after the undo.
    const auto pixel = rendered(dir, id).at(250, 350);
    EXPECT_EQ(pixel[0], 255) << id;
    EXPECT_EQ(pixel[1], 0) << id;
  }
  const std::string listing = run_tool("pdfimages -list " + shell_quote(saved)).output;
  // The image must survive with its own 2 x 2 pixels, not as a picture of the drawn area. The
  // missing heading below shows that the deletion itself was saved.
  EXPECT_TRUE(lists_image(listing, 2, 2)) << listing;
  EXPECT_FALSE(contains(run_tool("pdftotext " + shell_quote(saved) + " -").output, "Inline"));
}

}  // namespace
