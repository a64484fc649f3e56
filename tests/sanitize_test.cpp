// Reporting and removing hidden information through the headless driver; the
// written files are read back with qpdf as an independent reader.

#include <gtest/gtest.h>

#include "pdf/rewrite/content_operations.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

std::string stream_object(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page carrying every kind of hidden information: document information
// and XMP metadata, an embedded file and a file-attachment annotation, a
// document script, a launch action and additional actions, a note with its
// author, a form field (whose name must survive), and a layer that is off.
std::string hidden_everything_pdf(const std::string& page_content) {
  std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 10 0 R /JavaScript 12 0 R >> "
      "/OpenAction 13 0 R /OCProperties << /OCGs [8 0 R 9 0 R] /D << /OFF [9 0 R] >> >> "
      "/Metadata 15 0 R /AcroForm << /Fields [5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /PieceInfo << >> "
      "/Resources << /Properties << /Vis 8 0 R /Hid 9 0 R >> /Font << /F1 16 0 R >> >> "
      "/Annots [5 0 R 6 0 R 7 0 R] >>",
      page_content,
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (fieldname) /V (value) /Rect [200 10 290 30] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Text /T (Alice) /M (D:20200101) /NM (note-1) /Rect [10 10 30 30] "
      "/Contents (hello) /AA << >> >>",
      "<< /Type /Annot /Subtype /FileAttachment /FS 11 0 R /Rect [40 10 60 30] >>",
      "<< /Type /OCG /Name (Visible) >>",
      "<< /Type /OCG /Name (Hidden) >>",
      "<< /Names [(a.txt) 11 0 R] >>",
      "<< /Type /Filespec /F (a.txt) /EF << /F 17 0 R >> >>",
      "<< /Names [(init) 18 0 R] >>",
      "<< /S /Launch /F (calc.exe) >>",
      "<< /Author (Alice) /Title (Plans) >>",
      stream_object("/Type /Metadata /Subtype /XML", "<x:xmpmeta>Alice</x:xmpmeta>"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /EmbeddedFile", "attached secret"),
      "<< /S /JavaScript /JS (app.alert(1)) >>",
  });
  const std::string root = "/Root 1 0 R >>";
  pdf.replace(pdf.find(root), root.size(), "/Root 1 0 R /Info 14 0 R >>");
  return pdf;
}

const std::string kLayeredContent = stream_object(
    "", "/OC /Vis BDC BT /F1 24 Tf 20 200 Td (Shown) Tj ET EMC\n"
        "/OC /Hid BDC BT /F1 24 Tf 20 100 Td (Secret) Tj ET EMC");

DriverJson sanitize(const DriverJson& id, int doc, DriverJson options) {
  return request(id, "pdf_redact_sanitize", {{"doc", doc}, {"options", std::move(options)}});
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const DriverJson kEverything = {{"metadata", true},
                                {"attachments", true},
                                {"scripts", true},
                                {"annotationAuthors", true},
                                {"hiddenLayers", true}};

}  // namespace

TEST(Sanitize, ReportsAndRemovesEveryCategoryKeepingFieldsAndVisibleContent) {
  const fs::path dir = fresh_test_dir("sanitize-all");
  const fs::path source = write_fixture(dir / "hidden.pdf", hidden_everything_pdf(kLayeredContent));
  const fs::path cleaned = dir / "cleaned.pdf";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      request("report", "pdf_redact_hidden_info", {{"doc", 1}}),
      sanitize("nothing", 99, DriverJson::object()),
      sanitize("all", 1, kEverything),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", cleaned.string()}}),
      request("after", "pdf_redact_hidden_info", {{"doc", 1}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
      request("undone", "pdf_redact_hidden_info", {{"doc", 1}}),
  });
  const DriverJson expected = DriverJson::parse(
      R"({"metadata":true,"attachments":2,"scripts":3,"annotationAuthors":1,"hiddenLayers":1})");
  EXPECT_EQ(run.reply("report")["ok"], expected);
  EXPECT_EQ(run.reply("nothing")["err"]["code"], "NOTHING_TO_REMOVE");
  ASSERT_TRUE(run.reply("all").contains("ok")) << run.reply("all").dump();
  EXPECT_EQ(run.reply("all")["ok"]["removed"], expected);
  EXPECT_EQ(run.reply("all")["ok"]["state"]["undoLabel"], "sanitize");
  EXPECT_EQ(run.reply("after")["ok"], DriverJson::parse(R"({"metadata":false,"attachments":0,"scripts":0,)"
                                                        R"("annotationAuthors":0,"hiddenLayers":0})"));
  EXPECT_EQ(run.reply("undone")["ok"], expected);

  EXPECT_EQ(run_qpdf_tool("--check " + cleaned.string()).exit_code, 0);
  EXPECT_TRUE(contains(run_qpdf_tool("--list-attachments " + cleaned.string()).output, "no embedded files"));
  const std::string qdf = run_qpdf_tool("--qdf --object-streams=disable " + cleaned.string() + " -").output;
  for (const char* gone : {"/JavaScript", "/AA", "/Launch", "/Info", "/Metadata", "/PieceInfo", "/NM", "(Alice)",
                           "Secret", "attached secret", "/OCProperties"}) {
    EXPECT_FALSE(contains(qdf, gone)) << gone;
  }
  for (const char* kept : {"Shown", "(fieldname)", "(value)", "/FT /Tx"}) EXPECT_TRUE(contains(qdf, kept)) << kept;
}

// Content that cannot be read cannot be cleaned: its layers stay, so what
// they hide stays hidden.
TEST(Sanitize, UnreadablePageContentKeepsItsLayers) {
  const fs::path dir = fresh_test_dir("sanitize-unreadable");
  const std::string broken = stream_object("/Filter /FlateDecode", "this is not deflate data at all");
  const fs::path source = write_fixture(dir / "broken.pdf", hidden_everything_pdf(broken));
  const fs::path cleaned = dir / "cleaned.pdf";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      sanitize("layers", 1, {{"hiddenLayers", true}}),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", cleaned.string()}}),
  });
  ASSERT_TRUE(run.reply("layers").contains("ok")) << run.reply("layers").dump();
  EXPECT_EQ(run.reply("layers")["ok"]["removed"]["hiddenLayers"], 1);
  const std::string qdf = run_qpdf_tool("--qdf --object-streams=disable " + cleaned.string() + " -").output;
  EXPECT_TRUE(contains(qdf, "/OCProperties"));
}

TEST(ContentOperations, KeepsEachOperationsTextInlineImagesWhole) {
  const std::string content =
      "q 1 0 0 1 5 5 cm\nBI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI\n/OC /L BDC (a\\)b) Tj EMC Q 7";
  auto parsed = parse_content_operations({reinterpret_cast<const uint8_t*>(content.data()), content.size()});
  ASSERT_TRUE(parsed) << parsed.error().message;
  std::vector<std::string> ops, texts;
  for (const auto& operation : *parsed) {
    ops.push_back(operation.op);
    texts.push_back(operation.text);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"q", "cm", "BI", "BDC", "Tj", "EMC", "Q"}));
  EXPECT_EQ(texts[1], "1 0 0 1 5 5 cm");
  EXPECT_EQ(texts[2], "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI");
  EXPECT_EQ(texts[4], "(a\\)b) Tj");
  EXPECT_EQ((*parsed)[3].operands.size(), 2u);
}
