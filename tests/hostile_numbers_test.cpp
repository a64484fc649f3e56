// Coordinates and sizes no page can have, sent to every command that takes
// them: each is refused with the command's own error (the document as it
// was) or held within the limits the command defines, and every file saved
// after an accepted one passes `qpdf --check`. Before, 1e39 and -1e308 were
// written into content streams and annotation rectangles qpdf rejects.
//
// JSON cannot carry NaN or an infinity, and a number beyond the double range
// fails the JSON reader, so a caller can send at most +-1.8e308: readers of
// 32-bit floats hold anything beyond +-3.4e38 at the largest float, which the
// commands then refuse like any number beyond a page.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// Numbers beyond any page: one that saturates the float range, the most
// negative double JSON can hold, and a finite float past a million points.
const std::vector<double> kBeyondAnyPage = {1e39, -1e308, 2e6};

// What a case expects: an error code, the shell's plain-text argument error,
// or success.
constexpr const char* kArgumentError = "argument error";
constexpr const char* kAccepted = "accepted";

struct Case {
  std::string name;
  std::string command;
  DriverJson args;  // "doc" is added per case
  std::string expected;
};

DriverJson rect(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

DriverJson annotation(DriverJson spec) { return {{"page", 0}, {"spec", std::move(spec)}}; }

// A JSON array of the values (a braced list of one element would not be
// read as an array).
DriverJson array_of(std::initializer_list<DriverJson> values) {
  DriverJson array = DriverJson::array();
  for (const DriverJson& value : values) array.push_back(value);
  return array;
}

std::vector<Case> hostile_cases(const fs::path& image) {
  std::vector<Case> cases;
  auto add = [&](std::string name, std::string command, DriverJson args, std::string expected) {
    cases.push_back({std::move(name), std::move(command), std::move(args), std::move(expected)});
  };
  for (double v : kBeyondAnyPage) {
    const std::string n = DriverJson(v).dump();
    // Content edits: places and sizes are refused.
    add("move x " + n, "pdf_content_transform", {{"page", 0}, {"index", 0}, {"rect", rect(v, 10, 50, 50)}},
        "INVALID_RECT");
    add("move w " + n, "pdf_content_transform", {{"page", 0}, {"index", 0}, {"rect", rect(10, 10, v, 50)}},
        "INVALID_RECT");
    add("whiteout y " + n, "pdf_content_whiteout", {{"page", 0}, {"rect", rect(10, v, 50, 50)}}, "INVALID_RECT");
    add("whiteout h " + n, "pdf_content_whiteout", {{"page", 0}, {"rect", rect(10, 10, 50, v)}}, "INVALID_RECT");
    add("image x " + n, "pdf_content_add_image",
        {{"page", 0}, {"path", image.string()}, {"rect", rect(v, 10, 50, 50)}}, "INVALID_RECT");
    add("link y " + n, "pdf_content_add_link",
        {{"page", 0}, {"link", {{"rect", rect(10, v, 50, 50)}, {"uri", "https://example.org"}}}}, "INVALID_RECT");
    add("text x " + n, "pdf_content_add_text",
        {{"page", 0}, {"spec", {{"x", v}, {"y", 10}, {"text", "Hi"}, {"size", 12}, {"color", "#000000"}}}},
        "INVALID_RECT");
    // Font sizes are held within 2..400 points.
    add("text size " + n, "pdf_content_add_text",
        {{"page", 0}, {"spec", {{"x", 10}, {"y", 10}, {"text", "Hi"}, {"size", v}, {"color", "#000000"}}}},
        kAccepted);
    add("edit size " + n, "pdf_content_edit_text", {{"page", 0}, {"index", 0}, {"change", {{"text", "Hi"}, {"size", v}}}},
        kAccepted);

    // Annotations: a rectangle or geometry beyond the page is refused; line
    // width, opacity and font size are held within their limits.
    add("square x " + n, "pdf_annotate_add", annotation({{"kind", "square"}, {"rect", rect(v, 10, 50, 50)}}),
        "INVALID_ANNOTATION");
    add("ink point " + n, "pdf_annotate_add",
        annotation({{"kind", "ink"}, {"ink", array_of({array_of({array_of({10, 10}), array_of({v, 20})})})}}), "INVALID_ANNOTATION");
    add("ink far away " + n, "pdf_annotate_add",
        annotation({{"kind", "ink"}, {"ink", array_of({array_of({array_of({v, v}), array_of({v, v})})})}}), "INVALID_ANNOTATION");
    add("line end " + n, "pdf_annotate_add", annotation({{"kind", "line"}, {"line", array_of({10, 10, 20, v})}}),
        "INVALID_ANNOTATION");
    add("square styles " + n, "pdf_annotate_add",
        annotation({{"kind", "freetext"},
                    {"rect", rect(10, 10, 100, 50)},
                    {"width", v},
                    {"opacity", v},
                    {"fontSize", v},
                    {"contents", "Hi"}}),
        kAccepted);

    // Stamps: sizes, scale and margins are held within their limits.
    add("stamp margin " + n, "pdf_stamp_text",
        {{"options", {{"kind", "header"}, {"items", {{{"slot", "topLeft"}, {"text", "Head"}}}}, {"margin", v}, {"size", v}}}},
        kAccepted);
    add("watermark " + n, "pdf_stamp_watermark",
        {{"options", {{"text", "Draft"}, {"size", v}, {"rotation", v}, {"opacity", v}, {"scale", v}}}}, kAccepted);

    // Page geometry.
    add("crop " + n, "pdf_pages_crop", {{"pages", {0}}, {"margins", {{"top", v}}}}, "INVALID_MARGINS");
    add("resize " + n, "pdf_pages_resize", {{"pages", {0}}, {"width", v}, {"height", 300}}, "INVALID_PAGE_SIZE");
    add("blank page " + n, "pdf_pages_insert_blank", {{"at", 0}, {"width", 300}, {"height", v}}, "INVALID_PAGE_SIZE");

    // Redaction marks are taken wherever they lie (the search marks text
    // drawn far beyond the page), and their cover boxes are held within a
    // million points.
    add("redaction mark " + n, "pdf_redact_apply_start",
        {{"marks", array_of({{{"page", 0}, {"rects", array_of({array_of({v, 0, 10, 10}), array_of({0, 0, v, v})})}}})},
         {"options", {{"overlayText", "Cover"}}},
         {"onEvent", {{"__channel", 100 + cases.size()}}}},
        kAccepted);
    // The rectangles of a comparison result are refused while the arguments
    // are read.
    const DriverJson change = {{"id", 1},        {"kind", "changed"}, {"pageA", 0},   {"pageB", 0},
                               {"rectsA", array_of({rect(0, 0, 10, v)})}, {"rectsB", DriverJson::array()},
                               {"textA", "a"},   {"textB", "b"}};
    add("report rect " + n, "pdf_compare_report_start",
        {{"a", 1},
         {"b", 1},
         {"result", {{"pagesA", 1}, {"pagesB", 1}, {"pairs", DriverJson::parse("[[0,0]]")}, {"changes", array_of({change})}}},
         {"labels", DriverJson::object()},
         {"path", "/nonexistent/report.pdf"},
         {"onEvent", {{"__channel", 1}}}},
        kArgumentError);
  }

  // Sizes of nothing, or turned round.
  for (double size : {0.0, -10.0}) {
    const std::string n = DriverJson(size).dump();
    add("move size " + n, "pdf_content_transform", {{"page", 0}, {"index", 0}, {"rect", rect(10, 10, size, 50)}},
        "INVALID_RECT");
    add("whiteout size " + n, "pdf_content_whiteout", {{"page", 0}, {"rect", rect(10, 10, 50, size)}},
        "INVALID_RECT");
    add("image size " + n, "pdf_content_add_image",
        {{"page", 0}, {"path", image.string()}, {"rect", rect(10, 10, size, 50)}}, "INVALID_RECT");
    add("resize " + n, "pdf_pages_resize", {{"pages", {0}}, {"width", size}, {"height", 300}}, "INVALID_PAGE_SIZE");
    add("blank page " + n, "pdf_pages_insert_blank", {{"at", 0}, {"width", size}, {"height", 300}},
        "INVALID_PAGE_SIZE");
    add("crop " + n, "pdf_pages_crop", {{"pages", {0}}, {"margins", {{"left", size}}}},
        size < 0 ? "INVALID_MARGINS" : kAccepted);
  }
  add("link of no width", "pdf_content_add_link",
      {{"page", 0}, {"link", {{"rect", rect(10, 10, 0, 50)}, {"uri", "https://example.org"}}}}, "INVALID_RECT");
  // A link drawn leftwards is turned round.
  add("link drawn leftwards", "pdf_content_add_link",
      {{"page", 0}, {"link", {{"rect", rect(200, 10, -50, 50)}, {"uri", "https://example.org"}}}}, kAccepted);
  // Shapes and notes of no size, or turned round, get the kind's least size.
  add("square turned round", "pdf_annotate_add", annotation({{"kind", "square"}, {"rect", rect(10, 10, -50, 50)}}),
      kAccepted);
  add("note of no size", "pdf_annotate_add", annotation({{"kind", "note"}, {"rect", rect(10, 10, 0, 0)}}), kAccepted);
  return cases;
}

}  // namespace

TEST(HostileNumbers, EveryCommandThatTakesCoordinatesRefusesOrLimitsThem) {
  const fs::path dir = fresh_test_dir("hostile-numbers");
  FixturePage page;
  page.text = "Hello";
  const fs::path file = write_fixture(dir / "page.pdf", make_pdf({page}));
  const fs::path image = write_fixture(dir / "dot.png", encode_rgb_png(2, 2, std::vector<uint8_t>(12, 200)));
  const std::vector<Case> cases = hostile_cases(image);

  // Every case works on a document of its own (ids 1, 2, ...).
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    const int doc = static_cast<int>(i) + 1;
    const std::string key = std::to_string(i);
    DriverJson args = cases[i].args;
    if (cases[i].command != "pdf_compare_report_start") args["doc"] = doc;
    requests.push_back(request("open-" + key, "pdf_open", {{"path", file.string()}}));
    requests.push_back(request(key, cases[i].command, args));
    if (args.contains("onEvent")) requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", args["onEvent"]["__channel"]}}}});
    requests.push_back(request("state-" + key, "pdf_state", {{"doc", doc}}));
    requests.push_back(request("save-" + key, "pdf_save_as", {{"doc", doc}, {"path", (dir / (key + ".pdf")).string()}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down";

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string key = std::to_string(i);
    const auto& reply = run.reply(key);
    const auto& opened = run.reply("open-" + key)["ok"];
    const auto& state = run.reply("state-" + key)["ok"];
    if (c.expected == kAccepted) {
      ASSERT_TRUE(reply.contains("ok")) << reply.dump();
      EXPECT_NE(state["revision"], opened["revision"]);
      const fs::path saved = dir / (key + ".pdf");
      const ToolRun check = run_qpdf_tool("--check " + saved.string());
      EXPECT_EQ(check.exit_code, 0) << check.output;
      continue;
    }
    if (c.expected == kArgumentError) {
      EXPECT_TRUE(reply.contains("err") && reply["err"].is_string()) << reply.dump();
      EXPECT_NE(reply.dump().find("1000000 points"), std::string::npos) << reply.dump();
    } else {
      EXPECT_EQ(run.error_code(key), c.expected) << reply.dump();
    }
    EXPECT_EQ(state, opened) << "a refused call leaves the document as it was";
  }
}

TEST(HostileNumbers, NumbersJsonCannotCarryAreRefusedWithTheRequest) {
  // NaN, infinities and numbers past the double range never reach a command:
  // the request line is refused as it is read, and the driver goes on.
  const std::string args = R"("page":0,"rect":{"x":10,"y":10,"w":)";
  std::string input;
  int id = 1;
  for (const char* number : {"NaN", "Infinity", "-Infinity", "1e400"}) {
    input += R"({"id":)" + std::to_string(id++) + R"(,"cmd":"pdf_content_whiteout","args":{"doc":1,)" + args +
             number + R"(,"h":10}}})" + "\n";
  }
  input += R"({"id":9,"cmd":"pdf_state","args":{"doc":1}})" "\n";
  const auto run = run_driver_text(input);
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.lines.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run.lines[i]["id"], nullptr) << run.lines[i].dump();
    EXPECT_TRUE(run.lines[i]["err"].is_string()) << run.lines[i].dump();
  }
  EXPECT_EQ(run.error_code(9), "DOCUMENT_NOT_FOUND");
}
