// Optional content (layers) follows the pages that are extracted, split,
// merged and inserted: what a document switches off stays off in the new
// file, read with poppler (which draws nothing of a layer that is off) and
// qpdf.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

std::string ocg(const std::string& name) { return "<< /Type /OCG /Name (" + name + ") >>"; }

// Two pages. Page 1: its own text, the layer "Hidden" (switched off: the
// text "Hidden layer lima" and a red box) and the layer "Shown" ("Shown
// layer mike"). Page 2: its own text and a form XObject in the layer
// "Second" (off: "Hidden layer oscar"). The layer "Unused" marks nothing.
// The default configuration lists the layers (nested), makes Hidden and
// Shown a radio-button group, locks Shown and sets Hidden and Unused by
// zoom; a second configuration turns everything on.
std::string make_layered_pdf() {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [7 0 R 8 0 R 9 0 R 10 0 R] "
      "/D << /Name (Layers of A) /OFF [7 0 R 10 0 R] /Order [7 0 R 8 0 R [(More) 10 0 R] 9 0 R] "
      "/RBGroups [[7 0 R 8 0 R]] /Locked [8 0 R] "
      "/AS [<< /Event /View /Category [/Zoom] /OCGs [7 0 R 9 0 R] >>] >> "
      "/Configs [<< /Name (Everything) /BaseState /ON >>] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
      "/Resources << /Font << /F1 11 0 R >> /Properties << /Off 7 0 R /On 8 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
      "/Resources << /Font << /F1 11 0 R >> /XObject << /X 12 0 R >> >> >>",
      stream_object("", "BT /F1 20 Tf 72 700 Td (Page one text) Tj ET "
                        "/OC /Off BDC q 1 0 0 rg 72 300 200 100 re f Q BT /F1 20 Tf 72 600 Td (Hidden layer lima) Tj ET EMC "
                        "/OC /On BDC BT /F1 20 Tf 72 500 Td (Shown layer mike) Tj ET EMC"),
      // 6
      stream_object("", "BT /F1 20 Tf 72 700 Td (Page two text) Tj ET /X Do"),
      ocg("Hidden"),
      ocg("Shown"),
      ocg("Unused"),
      ocg("Second"),
      // 11
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC 10 0 R "
                    "/Resources << /Font << /F1 11 0 R >> >>",
                    "BT /F1 20 Tf 72 400 Td (Hidden layer oscar) Tj ET"),
  });
}

// One page whose default configuration starts from everything off and
// turns "Lit" on: "Dark layer kilo" stays hidden, "Lit layer juliet" shows.
std::string make_base_off_pdf() {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] "
      "/D << /BaseState /OFF /ON [6 0 R] /Order [5 0 R 6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 7 0 R >> /Properties << /D 5 0 R /L 6 0 R >> >> >>",
      stream_object("", "BT /F1 20 Tf 72 700 Td (Page of B) Tj ET "
                        "/OC /D BDC BT /F1 20 Tf 72 600 Td (Dark layer kilo) Tj ET EMC "
                        "/OC /L BDC BT /F1 20 Tf 72 500 Td (Lit layer juliet) Tj ET EMC"),
      ocg("Dark"),
      // 6
      ocg("Lit"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// An optional-content entry written with the groups' names in place of
// references: "[Hidden [(More) Second]]".
std::string described(QPDFObjectHandle value) {
  if (value.isDictionary() && value.getKey("/Type").isNameAndEquals("/OCG")) return value.getKey("/Name").getUTF8Value();
  if (value.isString()) return "(" + value.getUTF8Value() + ")";
  if (!value.isArray()) return value.unparseResolved();
  std::string text;
  for (QPDFObjectHandle item : value.aitems()) text += (text.empty() ? "" : " ") + described(item);
  return "[" + text + "]";
}

// Each entry of the file's /OCProperties as described: "/OCGs", the
// default configuration's "/D /OFF" and so on, "/Configs 0 /ON" for the
// other configurations, "/D /AS 0" for a usage setting's groups.
std::map<std::string, std::string> layer_entries(const fs::path& file) {
  QPDF pdf;
  pdf.processFile(file.string().c_str());
  QPDFObjectHandle properties = pdf.getRoot().getKey("/OCProperties");
  std::map<std::string, std::string> entries;
  if (!properties.isDictionary()) return entries;
  entries["/OCGs"] = described(properties.getKey("/OCGs"));
  auto add_config = [&entries](const std::string& prefix, QPDFObjectHandle config) {
    for (auto [key, value] : config.ditems()) {
      if (key != "/AS") {
        entries[prefix + key] = described(value);
        continue;
      }
      int index = 0;
      for (QPDFObjectHandle usage : value.aitems()) {
        entries[prefix + "/AS " + std::to_string(index++)] =
            described(usage.getKey("/Event")) + " " + described(usage.getKey("/OCGs"));
      }
    }
  };
  add_config("/D ", properties.getKey("/D"));
  if (properties.getKey("/Configs").isArray()) {
    int index = 0;
    for (QPDFObjectHandle config : properties.getKey("/Configs").aitems()) {
      add_config("/Configs " + std::to_string(index++) + " ", config);
    }
  }
  return entries;
}

// Pixels of the first page, drawn by poppler, that are clearly red.
int red_pixels(const fs::path& file) {
  const fs::path image = file.parent_path() / (file.stem().string() + "-red");
  run_tool("pdftoppm -r 20 -f 1 -l 1 -singlefile -png " + shell_quote(file) + " " + shell_quote(image));
  const auto decoded = decode_png(read_file_bytes(image.string() + ".png"));
  if (!decoded) return -1;
  int red = 0;
  for (uint32_t y = 0; y < decoded->height; ++y) {
    for (uint32_t x = 0; x < decoded->width; ++x) {
      const auto pixel = decoded->at(x, y);
      red += pixel[0] > 200 && pixel[1] < 80 && pixel[2] < 80 ? 1 : 0;
    }
  }
  return red;
}

}  // namespace

TEST(PageLayers, CopiedPagesKeepTheirDocumentsLayersSwitchedOffOrOn) {
  const fs::path dir = fresh_test_dir("layers");
  const fs::path layered = write_fixture(dir / "a.pdf", make_layered_pdf());
  const fs::path base_off = write_fixture(dir / "b.pdf", make_base_off_pdf());
  fs::create_directories(dir / "parts");
  const auto run = run_driver({
      request("open-a", "pdf_open", {{"path", layered.string()}}),
      request("open-b", "pdf_open", {{"path", base_off.string()}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {0, 1}}, {"path", (dir / "a-all.pdf").string()}}),
      request("split", "pdf_pages_split",
              {{"doc", 1}, {"mode", {{"mode", "every"}, {"pages", 1}}}, {"dir", (dir / "parts").string()}}),
      request("merge", "pdf_merge_files",
              {{"paths", {layered.string(), base_off.string(), layered.string()}}, {"path", (dir / "merged.pdf").string()}}),
      request("insert-b", "pdf_pages_insert_files", {{"doc", 1}, {"at", 1}, {"paths", {base_off.string()}}, {"password", nullptr}}),
      request("save-a", "pdf_save_as", {{"doc", 1}, {"path", (dir / "a-with-b.pdf").string()}}),
      request("insert-a", "pdf_pages_insert_files", {{"doc", 2}, {"at", 0}, {"paths", {layered.string()}}, {"password", nullptr}}),
      request("save-b", "pdf_save_as", {{"doc", 2}, {"path", (dir / "b-with-a.pdf").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  for (const char* id : {"extract", "split", "merge", "save-a", "save-b"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }

  struct Case {
    fs::path file;
    Texts shown;
    Texts hidden;
    bool red_box_page;  // the first page is page 1 of a.pdf
  };
  const Texts lima_oscar_kilo = {"Hidden layer lima", "Hidden layer oscar", "Dark layer kilo"};
  const std::vector<Case> cases = {
      {dir / "a-all.pdf", {"Page one text", "Shown layer mike", "Page two text"}, lima_oscar_kilo, true},
      {dir / "parts" / "a-1.pdf", {"Page one text", "Shown layer mike"}, lima_oscar_kilo, true},
      {dir / "parts" / "a-2.pdf", {"Page two text"}, lima_oscar_kilo, false},
      {dir / "merged.pdf", {"Shown layer mike", "Page of B", "Lit layer juliet"}, lima_oscar_kilo, true},
      {dir / "a-with-b.pdf", {"Shown layer mike", "Lit layer juliet"}, lima_oscar_kilo, true},
      {dir / "b-with-a.pdf", {"Shown layer mike", "Lit layer juliet"}, lima_oscar_kilo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    EXPECT_EQ(run_qpdf_tool("--check '" + c.file.string() + "'").exit_code, 0);
    const std::string text = run_tool("pdftotext " + shell_quote(c.file) + " -").output;
    for (const std::string& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    for (const std::string& hidden : c.hidden) EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << "\n" << text;
    if (c.red_box_page) {
      EXPECT_EQ(red_pixels(c.file), 0);
    }
  }

  // The groups each file lists are those of its pages, with the states,
  // places in the layer list, radio-button groups, locks and usage
  // settings of their document.
  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ(layer_entries(dir / "a-all.pdf"), (Entries{
                                                  {"/OCGs", "[Hidden Shown Second]"},
                                                  {"/D /Name", "(Layers of A)"},
                                                  {"/D /OFF", "[Hidden Second]"},
                                                  {"/D /Order", "[Hidden Shown [(More) Second]]"},
                                                  {"/D /RBGroups", "[[Hidden Shown]]"},
                                                  {"/D /Locked", "[Shown]"},
                                                  {"/D /AS 0", "/View [Hidden]"},
                                                  {"/Configs 0 /Name", "(Everything)"},
                                                  {"/Configs 0 /BaseState", "/Unchanged"},
                                                  {"/Configs 0 /ON", "[Hidden Shown Second]"},
                                              }));
  EXPECT_EQ(layer_entries(dir / "parts" / "a-2.pdf").at("/OCGs"), "[Second]");
  EXPECT_EQ(layer_entries(dir / "parts" / "a-2.pdf").at("/D /Order"), "[[(More) Second]]");
  // Several sources: each one's groups with its own states.
  const Entries merged = layer_entries(dir / "merged.pdf");
  EXPECT_EQ(merged.at("/OCGs"), "[Hidden Shown Second Dark Lit Hidden Shown Second]");
  EXPECT_EQ(merged.at("/D /OFF"), "[Hidden Second Dark Hidden Second]");
  // Inserted into a document with layers: its own settings stay, the
  // inserted groups are added with their states whatever its base state.
  const Entries a_with_b = layer_entries(dir / "a-with-b.pdf");
  EXPECT_EQ(a_with_b.at("/OCGs"), "[Hidden Shown Unused Second Dark Lit]");
  EXPECT_EQ(a_with_b.at("/D /OFF"), "[Hidden Second Dark]");
  EXPECT_EQ(a_with_b.at("/D /Order"), "[Hidden Shown [(More) Second] Unused Dark Lit]");
  const Entries b_with_a = layer_entries(dir / "b-with-a.pdf");
  EXPECT_EQ(b_with_a.at("/D /BaseState"), "/OFF");
  EXPECT_EQ(b_with_a.at("/D /ON"), "[Lit Shown]");
  EXPECT_EQ(b_with_a.count("/D /OFF"), 0u);
}

TEST(PageLayers, DamagedLayerSettingsDoNotStopACopy) {
  const fs::path dir = fresh_test_dir("layers-damaged");
  // The layer list holds itself twice; "/OFF" is no list; the second entry
  // of "/OCGs" is a number.
  const fs::path file = write_fixture(
      dir / "damaged.pdf",
      pdf_from_objects({
          "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF 5 0 R /Order 7 0 R >> >> >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /Font << /F1 8 0 R >> /Properties << /L 5 0 R >> >> >>",
          stream_object("", "/OC /L BDC BT /F1 20 Tf 72 700 Td (Layer text) Tj ET EMC"),
          ocg("Only"),
          // 6
          "42",
          "[5 0 R 7 0 R 7 0 R]",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      }));
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {0}}, {"path", (dir / "out.pdf").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("extract").contains("ok")) << run.reply("extract").dump();
  EXPECT_EQ(run_qpdf_tool("--check '" + (dir / "out.pdf").string() + "'").exit_code, 0);
  const auto entries = layer_entries(dir / "out.pdf");
  EXPECT_EQ(entries.at("/OCGs"), "[Only]");
  EXPECT_EQ(entries.at("/D /Order"), "[Only]");
  EXPECT_EQ(entries.count("/D /OFF"), 0u);
  EXPECT_NE(run_tool("pdftotext " + shell_quote(dir / "out.pdf") + " -").output.find("Layer text"), std::string::npos);
}
