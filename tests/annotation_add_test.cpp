// Adding annotations through the headless driver: every creatable kind on
// an upright and a turned page, text-range highlights, image stamps, ids on
// a file with gapped object numbers, and the written files as qpdf, poppler
// and our own renders read them.

#include <gtest/gtest.h>

#include <cmath>

#include <qpdf/QPDF.hh>

#include "lib/base64.h"
#include "support/corpus.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

std::string base64_of(const std::string& bytes) {
  return encode_base64({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// A 4 x 2 RGBA PNG whose first pixel is transparent.
std::string translucent_png() {
  PngRecipe recipe{.width = 4, .height = 2, .color_type = 6, .bit_depth = 8};
  for (int i = 0; i < 8; ++i) recipe.samples.insert(recipe.samples.end(), {20, 120, 220, uint8_t(i == 0 ? 0 : 255)});
  return encode_test_png(recipe);
}

DriverJson add(const DriverJson& id, uint32_t page, DriverJson spec, int doc = 1) {
  return request(id, "pdf_annotate_add", {{"doc", doc}, {"page", page}, {"spec", std::move(spec)}});
}

const DriverJson* listed(const DriverJson& list, const std::string& id) {
  for (const auto& item : list) {
    if (item["id"] == id) return &item;
  }
  return nullptr;
}

bool near(const DriverJson& rect, const std::array<float, 4>& expected) {
  const float got[4] = {rect["x"].get<float>(), rect["y"].get<float>(), rect["w"].get<float>(), rect["h"].get<float>()};
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(got[i] - expected[i]) > 0.01f) return false;
  }
  return true;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int object_number(const std::string& id) { return std::stoi(id); }

struct KindCase {
  std::string name;
  DriverJson spec;
  std::string subtype;
  std::array<float, 4> rect;  // the listed rectangle
};

std::vector<KindCase> every_creatable_kind(const std::string& png) {
  const DriverJson quad = DriverJson::parse("[[72, 120, 100, 14]]");
  return {
      {"highlight", {{"kind", "highlight"}, {"quads", quad}}, "Highlight", {72, 120, 100, 14}},
      {"underline", {{"kind", "underline"}, {"quads", quad}}, "Underline", {72, 120, 100, 14}},
      {"strikeout", {{"kind", "strikeout"}, {"quads", quad}}, "StrikeOut", {72, 120, 100, 14}},
      {"squiggly", {{"kind", "squiggly"}, {"quads", quad}}, "Squiggly", {72, 120, 100, 14}},
      {"note", {{"kind", "note"}, {"rect", {300, 200, 0, 0}}, {"contents", "Look"}}, "Text", {300, 200, 24, 24}},
      {"ink", {{"kind", "ink"}, {"ink", DriverJson::parse("[[[100, 300], [150, 320], [200, 300]], []]")}},
       "Ink", {98, 298, 104, 24}},
      {"square", {{"kind", "square"}, {"rect", {100, 400, 120, 60}}, {"fill", "#00ff00"}}, "Square",
       {100, 400, 120, 60}},
      {"circle", {{"kind", "circle"}, {"rect", {300, 400, 80, 80}}}, "Circle", {300, 400, 80, 80}},
      {"line", {{"kind", "line"}, {"line", {100, 520, 300, 560}}}, "Line", {98.25f, 518.25f, 203.5f, 43.5f}},
      {"arrow", {{"kind", "arrow"}, {"line", {400, 520, 500, 520}}}, "Line", {390.25f, 510.25f, 119.5f, 19.5f}},
      {"freetext", {{"kind", "freetext"}, {"rect", {400, 120, 150, 50}}, {"contents", "Free words here"}},
       "FreeText", {400, 120, 150, 50}},
      {"stamp", {{"kind", "stamp"}, {"rect", {400, 200, 150, 45}}, {"stamp", "Draft"}}, "Stamp",
       {400, 200, 150, 45}},
      {"image", {{"kind", "stamp"}, {"rect", {400, 300, 80, 0}}, {"image", {{"base64", "data:image/png;base64," + png}}}},
       "Stamp", {400, 300, 80, 40}},
  };
}

}  // namespace

TEST(AnnotationAdd, EveryKindOnAnUprightAndATurnedPageIsListedSavedAndDrawn) {
  const fs::path dir = fresh_test_dir("annotate-add-kinds");
  const fs::path source = write_fixture(
      dir / "two.pdf", make_pdf({FixturePage{.text = "A"}, FixturePage{.text = "B", .rotate = 90}}));
  const fs::path saved = dir / "saved.pdf";
  const auto cases = every_creatable_kind(base64_of(translucent_png()));
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", source.string()}})};
  for (uint32_t page : {0u, 1u}) {
    for (const auto& kind : cases) requests.push_back(add(kind.name + std::to_string(page), page, kind.spec));
  }
  requests.push_back(request("list", "pdf_annotate_list", {{"doc", 1}}));
  requests.push_back(request("render", "pdf_render", {{"doc", 1}, {"page", 1}, {"scale", 1}}));
  requests.push_back(request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}));
  const auto run = run_driver(requests, {.bytes_dir = dir});
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  const DriverJson& list = run.reply("list")["ok"];
  ASSERT_EQ(list.size(), cases.size() * 2);

  QPDF qpdf;
  qpdf.processFile(saved.string().c_str());
  for (uint32_t page : {0u, 1u}) {
    for (const auto& kind : cases) {
      const std::string key = kind.name + std::to_string(page);
      const auto& reply = run.reply(key);
      ASSERT_TRUE(reply.contains("ok")) << key << ": " << reply.dump();
      ASSERT_TRUE(reply["ok"].contains("state")) << key;
      const std::string id = reply["ok"]["id"];
      EXPECT_EQ(reply["ok"]["state"]["undoLabel"], "add_" + std::string(kind.name == "image" ? "stamp" : kind.name));
      const DriverJson* item = listed(list, id);
      ASSERT_TRUE(item) << key << " " << id;
      EXPECT_EQ((*item)["page"], page);
      EXPECT_EQ((*item)["kind"], kind.name == "image" ? "stamp" : kind.name) << key;
      EXPECT_EQ((*item)["image"], kind.name == "image") << key;
      EXPECT_TRUE(near((*item)["rect"], kind.rect)) << key << ": " << (*item)["rect"].dump();

      const std::string shown = run_qpdf_tool("--show-object=" + std::to_string(object_number(id)) + " " +
                                              saved.string()).output;
      EXPECT_TRUE(contains(shown, "/Subtype /" + kind.subtype)) << key << ": " << shown;
      EXPECT_TRUE(contains(shown, "/NM (qv-")) << key << ": " << shown;
      EXPECT_TRUE(contains(shown, "/F 4")) << key << ": " << shown;
      QPDFObjectHandle normal = qpdf.getObjectByID(object_number(id), 0).getKey("/AP").getKey("/N");
      EXPECT_TRUE(normal.isStream() && normal.getDict().hasKey("/QVAP")) << key;
    }
  }
  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);

  // The filled square (view 100..220 x 400..460) in our render of the turned
  // page and in poppler's.
  const auto ours = parse_rgba_reply(read_file_bytes(dir / "render.bin"));
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->at(160, 430)[0], 0);
  EXPECT_GT(ours->at(160, 430)[1], 200);
  const ToolOutput poppler =
      run_tool("pdftoppm -r 72 -png " + shell_quote(saved) + " " + shell_quote(dir / "poppler"));
  ASSERT_EQ(poppler.exit_code, 0) << poppler.output;
  const auto theirs = decode_png(read_file_bytes(dir / "poppler-2.png"));
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->width, 792u);
  EXPECT_LT(theirs->at(160, 430)[0], 30);
  EXPECT_GT(theirs->at(160, 430)[1], 200);
  // The note icon on the upright page (poppler keeps note icons upright on
  // turned pages, so it draws them elsewhere there).
  const auto upright = decode_png(read_file_bytes(dir / "poppler-1.png"));
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->at(305, 210), (std::array<uint8_t, 4>{255, 212, 0, 255}));
}

TEST(AnnotationAdd, TextRangesMakeOneQuadrilateralPerLineAndWhiteSpaceSelectsNothing) {
  const fs::path dir = fresh_test_dir("annotate-add-ranges");
  const fs::path source = write_fixture(dir / "text.pdf", make_pdf({FixturePage{.lines = {"Hello world", "Second line"}}}));
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               add("spaces", 0, {{"kind", "highlight"}, {"ranges", {{5, 6}, {11, 13}}}}),
                               add("beyond", 0, {{"kind", "underline"}, {"ranges", {{100000, 100005}}}}),
                               add("bad-quads", 0, {{"kind", "highlight"}, {"quads", {{0, 0, 0, 5}, {1, 1, -1, 1}}}}),
                               add("all", 0, {{"kind", "highlight"}, {"ranges", {{1000000, 0}, {0, 3}}},
                                              {"quads", {{0, 0, 10, 10}}}}),
                               request("list", "pdf_annotate_list", {{"doc", 1}}),
                               request("render", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}})},
                              {.bytes_dir = dir});
  EXPECT_EQ(run.error_code("spaces"), "NO_TEXT_SELECTED");
  EXPECT_EQ(run.error_code("beyond"), "NO_TEXT_SELECTED");
  EXPECT_EQ(run.error_code("bad-quads"), "NO_TEXT_SELECTED");
  ASSERT_TRUE(run.reply("all").contains("ok")) << run.reply("all").dump();
  const DriverJson& list = run.reply("list")["ok"];
  ASSERT_EQ(list.size(), 1u);
  const DriverJson& quads = list[0]["quads"];
  ASSERT_EQ(quads.size(), 2u) << quads.dump();
  EXPECT_LT(quads[0]["y"].get<float>(), quads[1]["y"].get<float>());
  EXPECT_NEAR(quads[0]["x"].get<float>(), 72, 2);
  EXPECT_EQ(list[0]["opacity"].get<float>(), 0.45f);

  // Highlight colour (multiplied yellow) over the first line, between glyphs.
  const auto image = parse_rgba_reply(read_file_bytes(dir / "render.bin"));
  ASSERT_TRUE(image);
  const uint32_t x0 = static_cast<uint32_t>(quads[0]["x"].get<float>());
  const uint32_t y0 = static_cast<uint32_t>(quads[0]["y"].get<float>());
  const uint32_t x1 = x0 + static_cast<uint32_t>(quads[0]["w"].get<float>());
  const uint32_t y1 = y0 + static_cast<uint32_t>(quads[0]["h"].get<float>());
  int yellow = 0;
  for (uint32_t y = y0 + 1; y + 1 < y1; ++y) {
    for (uint32_t x = x0 + 1; x + 1 < x1; ++x) {
      const auto pixel = image->at(x, y);
      yellow += pixel[0] > 220 && pixel[1] > 200 && pixel[2] < 180;
    }
  }
  EXPECT_GT(yellow, 50);
  EXPECT_EQ(image->at(x1 + 40, (y0 + y1) / 2), (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST(AnnotationAdd, ImageStampsEmbedSoftMasksAndCmykDecodeAndRefuseOtherImages) {
  const fs::path dir = fresh_test_dir("annotate-add-images");
  const fs::path source = write_fixture(dir / "one.pdf", make_lettered_pdf(1));
  const fs::path png = write_fixture(dir / "Mark.PNG", translucent_png());
  const fs::path cmyk = write_fixture(dir / "cmyk.jpg", encode_cmyk_jpeg(16, 8, 0, 255, 255, 0));
  const fs::path gif = write_fixture(dir / "anim.gif", translucent_png());
  const fs::path dot_png = write_fixture(dir / ".png", translucent_png());
  const fs::path saved = dir / "saved.pdf";
  auto stamp = [](DriverJson image) {
    return DriverJson{{"kind", "stamp"}, {"rect", {10, 10, 0, 0}}, {"image", std::move(image)}};
  };
  const auto run = run_driver(
      {request("open", "pdf_open", {{"path", source.string()}}),
       add("png", 0, stamp({{"path", png.string()}})),
       add("gif", 0, stamp({{"path", gif.string()}})),
       add("dot", 0, stamp({{"path", dot_png.string()}})),
       add("missing", 0, stamp({{"path", (dir / "none.png").string()}})),
       add("no-source", 0, stamp(DriverJson::object())),
       add("loose-base64", 0, stamp({{"base64", "iVBO RwAA"}})),
       add("bits", 0, stamp({{"base64", "AB=="}})),
       add("huge", 0, stamp({{"base64", base64_of(png_claiming_size(8001, 10))}})),
       add("cmyk", 0, stamp({{"path", cmyk.string()}, {"base64", "not used"}})),
       request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  ASSERT_TRUE(run.reply("png").contains("ok")) << run.reply("png").dump();
  EXPECT_EQ(run.error_code("gif"), "IMAGE_UNSUPPORTED");
  EXPECT_EQ(run.error_code("dot"), "IMAGE_UNSUPPORTED");
  EXPECT_EQ(run.error_code("missing"), "FILE_NOT_FOUND");
  EXPECT_EQ(run.error_code("no-source"), "IMAGE_INVALID");
  EXPECT_EQ(run.error_code("loose-base64"), "IMAGE_INVALID");
  EXPECT_EQ(run.error_code("bits"), "IMAGE_INVALID");
  EXPECT_EQ(run.error_code("huge"), "IMAGE_TOO_LARGE");
  ASSERT_TRUE(run.reply("cmyk").contains("ok")) << run.reply("cmyk").dump();
  // Images refused before the edit change nothing; the oversized PNG is
  // found inside it, so the document is reopened from its snapshot under a
  // new revision without an undo step.
  const auto& png_state = run.reply("png")["ok"]["state"];
  const auto& cmyk_state = run.reply("cmyk")["ok"]["state"];
  EXPECT_EQ(cmyk_state["revision"].get<int>(), png_state["revision"].get<int>() + 2);
  EXPECT_EQ(cmyk_state["undoLabel"], "add_stamp");

  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  const std::string images = run_tool("pdfimages -list " + shell_quote(saved)).output;
  EXPECT_TRUE(contains(images, "smask")) << images;
  QPDF qpdf;
  qpdf.processFile(saved.string().c_str());
  auto image_of = [&](const DriverJson& reply) {
    const int number = object_number(reply["ok"]["id"]);
    return qpdf.getObjectByID(number, 0).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/XObject").getKey(
        "/Im0");
  };
  QPDFObjectHandle png_image = image_of(run.reply("png"));
  EXPECT_EQ(png_image.getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
  EXPECT_TRUE(png_image.getDict().getKey("/SMask").isStream());
  QPDFObjectHandle cmyk_image = image_of(run.reply("cmyk"));
  EXPECT_EQ(cmyk_image.getDict().getKey("/ColorSpace").getName(), "/DeviceCMYK");
  EXPECT_EQ(cmyk_image.getDict().getKey("/Decode").unparse(), "[ 1 0 1 0 1 0 1 0 ]");
  EXPECT_EQ(cmyk_image.getDict().getKey("/Filter").getName(), "/DCTDecode");
  auto raw = cmyk_image.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()),
            read_file_bytes(cmyk));
  // An image stamp without a height takes the picture's proportions.
  const auto listed_stamp = run_driver({request("open", "pdf_open", {{"path", saved.string()}}),
                                        request("list", "pdf_annotate_list", {{"doc", 1}})});
  EXPECT_TRUE(near(listed_stamp.reply("list")["ok"][0]["rect"], {10, 10, 160, 80}));
}

TEST(AnnotationAdd, IdsListedBeforeAnAddNameTheSameAnnotationsAfterwards) {
  // Pages 40 and 7 (in that order); annotations numbered 90, 15 and 12,
  // with free numbers between. In the second file the document information
  // sits far above every other number: the save renumbers it and the new
  // annotation that comes after it, and the id the add answers is the one
  // the written file gives it.
  auto annot = [](const std::string& rect, const std::string& name) {
    return "<< /Type /Annot /Subtype /Square /Rect [" + rect + "] /NM (" + name + ") /Contents (" + name + ") >>";
  };
  const std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [40 0 R 7 0 R] /Count 2 /MediaBox [0 0 612 792] >>"},
      {40, 0, "<< /Type /Page /Parent 2 0 R /Annots [90 0 R 15 0 R] >>"},
      {7, 0, "<< /Type /Page /Parent 2 0 R /Annots [12 0 R] >>"},
      {90, 0, annot("10 10 50 50", "first")},
      {15, 0, annot("60 60 90 90", "second")},
      {12, 0, annot("100 100 150 150", "third")},
  };
  std::vector<AssembledObject> with_far_info = objects;
  with_far_info.push_back({500000, 0, "<< /Title (far) >>"});
  const struct {
    std::string name;
    std::string pdf;
  } cases[] = {
      {"gapped", assemble_pdf(objects)},
      {"far", assemble_pdf(with_far_info, {.trailer = "/Root 1 0 R /Info 500000 0 R"})},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path dir = fresh_test_dir("annotate-add-" + test.name);
    const fs::path source = write_fixture(dir / "source.pdf", test.pdf);
    const fs::path saved = dir / "saved.pdf";
    const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                                 request("before", "pdf_annotate_list", {{"doc", 1}}),
                                 add("add", 0, {{"kind", "circle"}, {"rect", {200, 200, 40, 40}}, {"contents", "new"}}),
                                 request("after", "pdf_annotate_list", {{"doc", 1}}),
                                 request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
    ASSERT_TRUE(run.reply("add").contains("ok")) << run.reply("add").dump();
    const DriverJson& before = run.reply("before")["ok"];
    const DriverJson& after = run.reply("after")["ok"];
    EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 4u);
    QPDF qpdf;
    qpdf.processFile(saved.string().c_str());
    for (const auto& item : before) {
      const DriverJson* again = listed(after, item["id"]);
      ASSERT_TRUE(again) << item["id"];
      EXPECT_EQ((*again)["contents"], item["contents"]);
      EXPECT_EQ(qpdf.getObjectByID(object_number(item["id"]), 0).getKey("/NM").getUTF8Value(), item["contents"]);
    }
    const std::string id = run.reply("add")["ok"]["id"];
    const DriverJson* added = listed(after, id);
    ASSERT_TRUE(added) << id << " is not among " << after.dump();
    EXPECT_EQ((*added)["contents"], "new");
    EXPECT_EQ((*added)["page"], 0);
    EXPECT_EQ(after[2]["id"], id);  // the last of its page
    EXPECT_TRUE(qpdf.getObjectByID(object_number(id), 0).getKey("/NM").getUTF8Value().starts_with("qv-"));
    // Numbered after the far object, the new annotation was moved down
    // with it: the answer had to follow.
    if (test.name == "far") EXPECT_LT(object_number(id), 500000);
  }
}

TEST(AnnotationAdd, RefusedSpecsChangeNothing) {
  const fs::path dir = fresh_test_dir("annotate-add-refused");
  const fs::path source = write_fixture(dir / "one.pdf", make_lettered_pdf(1));
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               add("no-kind", 0, DriverJson::object()),
                               add("other", 0, {{"kind", "other"}, {"rect", {1, 1, 5, 5}}}),
                               add("no-rect", 0, {{"kind", "note"}}),
                               add("no-line", 0, {{"kind", "arrow"}}),
                               add("empty-ink", 0, {{"kind", "ink"}, {"ink", {DriverJson::array()}}}),
                               add("signature", 0, {{"kind", "stamp"}, {"rect", {1, 1, 5, 5}}, {"stamp", "Signature"}}),
                               add("huge-rect", 0, {{"kind", "square"}, {"rect", {0, 0, 1e6, 5}}}),
                               add("page", 3, {{"kind", "note"}, {"rect", {1, 1, 5, 5}}}),
                               add("doc", 0, {{"kind", "note"}, {"rect", {1, 1, 5, 5}}}, 9),
                               add("shape", 0, {{"kind", "note"}, {"rect", {1, 2, 3}}}),
                               request("state", "pdf_state", {{"doc", 1}})});
  for (const char* id : {"no-kind", "other", "no-rect", "no-line", "empty-ink", "signature", "huge-rect"}) {
    EXPECT_EQ(run.error_code(id), "INVALID_ANNOTATION") << id;
  }
  EXPECT_EQ(run.error_code("page"), "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.error_code("doc"), "DOCUMENT_NOT_FOUND");
  ASSERT_TRUE(run.reply("shape").contains("err"));
  EXPECT_FALSE(is_command_error(run.reply("shape")));
  EXPECT_TRUE(contains(run.reply("shape").dump(), "spec")) << run.reply("shape").dump();
  EXPECT_EQ(run.reply("state")["ok"]["revision"], run.reply("open")["ok"]["revision"]);
  EXPECT_EQ(run.reply("state")["ok"]["canUndo"], false);
}

TEST(Corpus, EveryFileThatOpensListsAddsAndUpdatesAnnotations) {
  if (corpus_pdfs().empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto files = corpus_pdfs_that_open({});
  std::vector<DriverJson> requests;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    const int doc = static_cast<int>(k) + 1;
    requests.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    requests.push_back(request("list-" + key, "pdf_annotate_list", {{"doc", doc}}));
    requests.push_back(add("add-" + key, 0, {{"kind", "freetext"}, {"rect", {20, 20, 120, 40}}, {"contents", "Noted"}},
                           doc));
    requests.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0) << "the driver went down listing or adding annotations";
  size_t listed_files = 0, added = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    const auto& list = run.reply("list-" + key);
    ASSERT_TRUE(list.contains("ok") || is_command_error(list)) << files[k] << ": " << list.dump();
    listed_files += list.contains("ok") && list["ok"].is_array();
    const auto& reply = run.reply("add-" + key);
    ASSERT_TRUE(reply.contains("ok") || is_command_error(reply)) << files[k] << ": " << reply.dump();
    added += reply.contains("ok");
  }
  EXPECT_GT(listed_files, files.size() / 2);
  EXPECT_GT(added, files.size() / 2);

  // Updating the editable annotations (20 at most) of each file that took
  // an addition.
  std::vector<DriverJson> second;
  std::vector<std::string> update_ids;
  int doc = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string key = std::to_string(k);
    if (!run.reply("add-" + key).contains("ok") || !run.reply("list-" + key).contains("ok")) continue;
    ++doc;
    second.push_back(request("open-" + key, "pdf_open", {{"path", files[k].string()}}));
    size_t n = 0;
    for (const auto& item : run.reply("list-" + key)["ok"]) {
      if (!item["editable"].get<bool>() || n == 20) continue;
      update_ids.push_back("update-" + key + "-" + std::to_string(n++));
      second.push_back(request(update_ids.back(), "pdf_annotate_update",
                               {{"doc", doc}, {"id", item["id"]}, {"spec", {{"color", "#123456"}, {"width", 2}}}}));
    }
    second.push_back(request("close-" + key, "pdf_close", {{"doc", doc}}));
  }
  const auto updated = run_driver(second);
  ASSERT_EQ(updated.exit_code, 0) << "the driver went down updating annotations";
  size_t updated_ok = 0;
  for (const std::string& id : update_ids) {
    const auto& reply = updated.reply(id);
    EXPECT_TRUE(reply.contains("ok") || is_command_error(reply)) << id << ": " << reply.dump();
    updated_ok += reply.contains("ok");
  }
  EXPECT_GT(updated_ok, 0u) << "no corpus annotation was updated";
}

TEST(AnnotationAdd, ASavedSignaturePlacedAsAnImageStampIsListedWithItsImage) {
  const fs::path dir = fresh_test_dir("annotate-add-signature");
  const fs::path source = write_fixture(dir / "one.pdf", make_lettered_pdf(1));
  const std::string png = encode_rgb_png(30, 10, std::vector<uint8_t>(900, 40));
  const auto stored = run_driver(
      {request("add", "signatures_add", {{"kind", "signature"}, {"png", "data:image/png;base64," + base64_of(png)}})},
      {.home = dir / "home"});
  ASSERT_TRUE(stored.reply("add").contains("ok")) << stored.reply("add").dump();
  const std::string data_url = stored.reply("add")["ok"][0]["dataUrl"];

  const auto run = run_driver(
      {request("open", "pdf_open", {{"path", source.string()}}),
       add("place", 0, {{"kind", "stamp"}, {"rect", {50, 60, 120, 0}}, {"stamp", "Signature"},
                        {"image", {{"base64", data_url}}}}),
       request("list", "pdf_annotate_list", {{"doc", 1}})});
  ASSERT_TRUE(run.reply("place").contains("ok")) << run.reply("place").dump();
  const DriverJson& list = run.reply("list")["ok"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["kind"], "stamp");
  EXPECT_EQ(list[0]["stamp"], "Signature");
  EXPECT_EQ(list[0]["image"], true);
  EXPECT_EQ(list[0]["editable"], true);
  EXPECT_TRUE(near(list[0]["rect"], {50, 60, 120, 40}));
}

TEST(AnnotationAdd, TheAuthorComesFromUsernameOrElseUser) {
  const fs::path dir = fresh_test_dir("annotate-add-author");
  const fs::path source = write_fixture(dir / "one.pdf", make_lettered_pdf(1));
  auto author_with = [&](const std::string& prefix) {
    const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                                 add("add", 0, {{"kind", "note"}, {"rect", {10, 10, 24, 24}}}),
                                 request("list", "pdf_annotate_list", {{"doc", 1}})},
                                {.command_prefix = prefix});
    return run.reply("list")["ok"][0]["author"];
  };
  EXPECT_EQ(author_with("env -u USERNAME USER=ada"), "ada");
  EXPECT_EQ(author_with("env USERNAME=Grace USER=ada"), "Grace");
  EXPECT_EQ(author_with("env 'USERNAME= ' USER=ada"), nullptr);
  EXPECT_EQ(author_with("env -u USERNAME -u USER"), nullptr);
}
