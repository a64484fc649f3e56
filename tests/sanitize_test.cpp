// Reporting and removing hidden information through the headless driver; the
// written files are read back with qpdf as an independent reader.

#include <gtest/gtest.h>

#include "pdf/redact/xfa_scripts.h"
#include "pdf/rewrite/content_operations.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"
#include "support/tools.h"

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
                           "Secret", "attached secret", "/OCProperties", "(Hidden)"}) {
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

namespace {

struct SanitizedFile {
  DriverJson report;   // "pdf_redact_hidden_info" before
  DriverJson removed;  // the "removed" part of the answer
  DriverJson after;    // the report of the sanitised document
  std::string qdf;     // the saved file, streams inflated, as qpdf writes it
  std::string text;    // pdftotext of the saved file
  bool renders_as_before = false;
};

std::optional<RgbaImage> render_page(const fs::path& pdf, const fs::path& prefix) {
  const auto run = run_tool("pdftoppm -r 72 -f 1 -l 1 -png -singlefile " + shell_quote(pdf) + " " + shell_quote(prefix));
  if (run.exit_code != 0) return std::nullopt;
  return decode_png(read_file_bytes(prefix.string() + ".png"));
}

// Opens the file, sanitises it with every option, saves it and reads the
// result back with qpdf, poppler's text and poppler's renderer.
SanitizedFile sanitize_and_read(const std::string& name, const std::string& pdf) {
  const fs::path dir = fresh_test_dir(name);
  const fs::path source = write_fixture(dir / "source.pdf", pdf);
  const fs::path cleaned = dir / "cleaned.pdf";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      request("report", "pdf_redact_hidden_info", {{"doc", 1}}),
      sanitize("all", 1, kEverything),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", cleaned.string()}}),
      request("after", "pdf_redact_hidden_info", {{"doc", 1}}),
  });
  SanitizedFile out;
  out.report = run.reply("report")["ok"];
  out.removed = run.reply("all")["ok"]["removed"];
  out.after = run.reply("after")["ok"];
  EXPECT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  EXPECT_EQ(run_qpdf_tool("--check " + cleaned.string()).exit_code, 0);
  out.qdf = run_qpdf_tool("--qdf --object-streams=disable " + cleaned.string() + " -").output;
  out.text = run_tool("pdftotext " + shell_quote(cleaned) + " -").output;
  auto before = render_page(source, dir / "before");
  auto after = render_page(cleaned, dir / "after");
  out.renders_as_before = before && after && *before == *after;
  return out;
}

const DriverJson kNothingLeft = DriverJson::parse(
    R"({"metadata":false,"attachments":0,"scripts":0,"annotationAuthors":0,"hiddenLayers":0})");

// Layers "On" (5 0 R, on) and "Off" (6 0 R, off by default) on one page:
// text under a membership whose policy shows it but whose visibility
// expression (On and Off) hides it; a form without resources of its own
// whose hidden section names "/Off" through the page's properties; a form
// drawn only inside hidden content; and a form hidden by its own "/OC".
std::string hidden_layer_constructs_pdf() {
  const std::string form_text = "BT /F1 14 Tf 0 0 Td (FormShown) Tj ET\n"
                                "/OC /Off BDC BT /F1 14 Tf 0 20 Td (BareSecret) Tj ET EMC";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
      "/Resources << /Font << /F1 7 0 R >> /Properties << /On 5 0 R /Off 6 0 R /Ve 8 0 R >> "
      "/XObject << /Bare 9 0 R /Inner 10 0 R /Marked 11 0 R >> >> >>",
      stream_object("", "BT /F1 20 Tf 20 260 Td (Shown) Tj ET\n"
                        "/OC /Ve BDC BT /F1 20 Tf 20 230 Td (VeSecret) Tj ET EMC\n"
                        "q 1 0 0 1 20 150 cm /Bare Do Q\n"
                        "/OC /Off BDC /Inner Do EMC\n"
                        "q 1 0 0 1 20 60 cm /Marked Do Q"),
      "<< /Type /OCG /Name (On) >>",
      "<< /Type /OCG /Name (Off) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /OCMD /OCGs [5 0 R] /P /AnyOn /VE [/And 5 0 R 6 0 R] >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 60]", form_text),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /Font << /F1 7 0 R >> >>",
                    "BT /F1 14 Tf 20 120 Td (InnerSecret) Tj ET"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /OC 6 0 R "
                    "/Resources << /Font << /F1 7 0 R >> >>",
                    "BT /F1 14 Tf 0 0 Td (MarkedSecret) Tj ET"),
  });
}

// One layer, on: content hidden by "/Not" and by an "/AnyOff" policy, so
// hidden although no layer is off.
std::string hidden_without_off_layers_pdf() {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
      "/Resources << /Font << /F1 6 0 R >> /Properties << /AnyOff 7 0 R /Not 8 0 R >> >> >>",
      stream_object("", "BT /F1 20 Tf 20 260 Td (Shown) Tj ET\n"
                        "/OC /Not BDC BT /F1 20 Tf 20 230 Td (NotSecret) Tj ET EMC\n"
                        "/OC /AnyOff BDC BT /F1 20 Tf 20 200 Td (AnyOffSecret) Tj ET EMC"),
      "<< /Type /OCG /Name (On) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /OCMD /OCGs [5 0 R] /P /AnyOff >>",
      "<< /Type /OCMD /OCGs [5 0 R] /VE [/Not 5 0 R] >>",
  });
}

}  // namespace

// Removing hidden layers shows nothing that was hidden: whatever hid it, the
// hidden words leave the file, the forms only hidden content drew leave
// with them, and the page looks as it did.
TEST(Sanitize, HiddenLayersLeaveNothingHiddenBehind) {
  const struct {
    const char* name;
    std::string pdf;
    int off_layers;
    std::vector<std::string> hidden;
    std::vector<std::string> shown;
    // In the saved file or not: the layers' dictionaries.
    std::vector<std::string> layers_gone;
    std::vector<std::string> layers_kept;
  } cases[] = {
      {"layers-constructs", hidden_layer_constructs_pdf(), 1,
       {"VeSecret", "BareSecret", "InnerSecret", "MarkedSecret"}, {"Shown", "FormShown"}, {"/Name (Off)"},
       {"/Name (On)"}},
      {"layers-none-off", hidden_without_off_layers_pdf(), 0, {"NotSecret", "AnyOffSecret"}, {"Shown"}, {},
       {"/Name (On)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SanitizedFile result = sanitize_and_read(std::string("sanitize-") + c.name, c.pdf);
    EXPECT_EQ(result.report["hiddenLayers"], c.off_layers);
    EXPECT_EQ(result.removed, result.report);
    EXPECT_EQ(result.after, kNothingLeft);
    EXPECT_FALSE(contains(result.qdf, "/OCProperties"));
    for (const std::string& word : c.hidden) {
      EXPECT_FALSE(contains(result.qdf, word)) << word;
      EXPECT_FALSE(contains(result.text, word)) << word;
    }
    for (const std::string& word : c.shown) EXPECT_TRUE(contains(result.text, word)) << word << "\n" << result.text;
    for (const std::string& layer : c.layers_gone) EXPECT_FALSE(contains(result.qdf, layer)) << layer;
    for (const std::string& layer : c.layers_kept) EXPECT_TRUE(contains(result.qdf, layer)) << layer;
    EXPECT_TRUE(result.renders_as_before);
  }
}

// Scripts, attachments and authors wherever a viewer runs or shows them: a
// screen annotation whose rendition runs a script, a rich-media asset, a
// movie embedded in another rendition's media clip, and a note's pop-up
// that repeats the author.
TEST(Sanitize, FindsScriptsFilesAndAuthorsWhereverAnnotationsKeepThem) {
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
      "/Resources << /Font << /F1 13 0 R >> >> /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
      stream_object("", "BT /F1 20 Tf 20 260 Td (Shown) Tj ET"),
      "<< /Type /Annot /Subtype /Screen /Rect [10 10 50 50] /P 3 0 R "
      "/A << /S /Rendition /JS (app.alert\\('RendScript'\\)) >> >>",
      "<< /Type /Annot /Subtype /RichMedia /Rect [60 10 100 50] /RichMediaContent << "
      "/Assets << /Names [(clip.swf) 10 0 R] >> "
      "/Configurations [<< /Type /RichMediaConfiguration /Instances [<< /Asset 10 0 R >>] >>] >> >>",
      "<< /Type /Annot /Subtype /Screen /Rect [110 10 150 50] /P 3 0 R /A << /S /Rendition /OP 0 /AN 7 0 R "
      "/R << /S /MR /C << /S /MCD /CT (video/mp4) /D 11 0 R >> >> >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [160 10 180 30] /Contents (note) /T (Alice) "
      "/M (D:20210101) /Popup 9 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [160 40 260 100] /Parent 8 0 R /T (Alice) "
      "/M (D:20210101) /NM (pop-1) >>",
      "<< /Type /Filespec /F (clip.swf) /UF (clip.swf) /EF << /F 12 0 R >> >>",
      "<< /Type /Filespec /F (movie.mp4) /EF << /F 14 0 R >> >>",
      stream_object("/Type /EmbeddedFile", "richmedia secret bytes"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /EmbeddedFile", "movie secret bytes"),
  });
  const SanitizedFile result = sanitize_and_read("sanitize-annotation-reach", pdf);
  EXPECT_EQ(result.report, DriverJson::parse(R"({"metadata":false,"attachments":2,"scripts":1,)"
                                             R"("annotationAuthors":2,"hiddenLayers":0})"));
  EXPECT_EQ(result.removed, result.report);
  EXPECT_EQ(result.after, kNothingLeft);
  for (const char* gone : {"RendScript", "richmedia secret bytes", "movie secret bytes", "(Alice)", "pop-1",
                           "D:20210101", "/EmbeddedFile"}) {
    EXPECT_FALSE(contains(result.qdf, gone)) << gone;
  }
  for (const char* kept : {"/RichMedia", "/Popup", "(note)", "video/mp4"}) EXPECT_TRUE(contains(result.qdf, kept)) << kept;
  EXPECT_TRUE(contains(result.text, "Shown"));
  EXPECT_TRUE(result.renders_as_before);
}

// Name trees read as viewers read them: the embedded files' root lists
// itself among its kids, and the scripts' root lists one leaf twice. Each
// entry counts once (the first used to be counted again on every pass down
// to the depth limit, 33 attachments for one, and the second twice), and
// removal takes both trees.
TEST(Sanitize, NameTreesThatLeadBackToThemselvesCountEachEntryOnce) {
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 5 0 R /JavaScript 8 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
      "/Resources << /Font << /F1 11 0 R >> >> >>",
      stream_object("", "BT /F1 20 Tf 20 260 Td (Shown) Tj ET"),
      "<< /Names [(a.txt) 6 0 R] /Kids [5 0 R] >>",
      "<< /Type /Filespec /F (a.txt) /EF << /F 7 0 R >> >>",
      stream_object("/Type /EmbeddedFile", "attached secret"),
      "<< /Kids [9 0 R 9 0 R] >>",
      "<< /Names [(init) 10 0 R] >>",
      "<< /S /JavaScript /JS (app.alert(1)) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  const SanitizedFile result = sanitize_and_read("sanitize-cyclic-name-trees", pdf);
  EXPECT_EQ(result.report, DriverJson::parse(R"({"metadata":false,"attachments":1,"scripts":1,)"
                                             R"("annotationAuthors":0,"hiddenLayers":0})"));
  EXPECT_EQ(result.removed, result.report);
  EXPECT_EQ(result.after, kNothingLeft);
  for (const char* gone : {"attached secret", "app.alert"}) EXPECT_FALSE(contains(result.qdf, gone)) << gone;
  EXPECT_TRUE(contains(result.text, "Shown"));
}

// Scripts that do not look like actions: those in a form's XFA, and link
// addresses with the "javascript:" scheme (however a browser would still
// read it). They are counted and removed with the scripts; the rest of the
// XFA and every other link stay.
TEST(Sanitize, XfaScriptsAndJavascriptAddressesAreScripts) {
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [(template) 5 0 R (datasets) 6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >> "
      "/Annots [7 0 R 8 0 R 9 0 R] >>",
      stream_object("", "BT /F1 20 Tf 20 260 Td (Shown) Tj ET"),
      stream_object("", "<template><subform name=\"form1\"><field name=\"Name\"><event activity=\"click\">"
                        "<script contentType=\"application/x-javascript\">app.alert('XfaScriptOne')</script>"
                        "</event><xfa:script>app.alert('XfaScriptTwo')</xfa:script></field></subform></template>"),
      stream_object("", "<xfa:datasets><data><Name>KeptValue</Name></data></xfa:datasets>"),
      "<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /A << /S /URI /URI (\t JavaScript:alert\('LinkScript'\)) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [60 10 100 30] /A << /S /URI /URI (java\nscript:alert\('SplitScript'\)) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [110 10 150 30] /A << /S /URI /URI (https://example.com/kept) >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  const SanitizedFile result = sanitize_and_read("sanitize-xfa-links", pdf);
  EXPECT_EQ(result.report["scripts"], 4) << result.report.dump();
  EXPECT_EQ(result.removed, result.report);
  EXPECT_EQ(result.after, kNothingLeft);
  for (const char* gone : {"XfaScript", "LinkScript", "SplitScript", "<script", "<xfa:script"}) {
    EXPECT_FALSE(contains(result.qdf, gone)) << gone;
  }
  for (const char* kept : {"https://example.com/kept", "<field name=\"Name\">", "KeptValue", "/XFA"}) {
    EXPECT_TRUE(contains(result.qdf, kept)) << kept;
  }
  EXPECT_TRUE(result.renders_as_before);
}

// Script elements are found by the XML's structure, not by their text.
TEST(Sanitize, ScriptElementsOfXmlTextEndWhereTheirElementEnds) {
  const struct {
    const char* xml;
    uint32_t count;
    const char* without;
  } cases[] = {
      {"<a><script>x</script><b/></a>", 1, "<a><b/></a>"},
      {"<a><script src='s'/>t</a>", 1, "<a>t</a>"},
      {"<a><xfa:script a=\"1>2\">x</xfa:script></a>", 1, "<a></a>"},
      {"<a><script><![CDATA[ </script> ]]>y</script>z</a>", 1, "<a>z</a>"},
      {"<a><!-- <script>x</script> --><scripts/></a>", 0, "<a><!-- <script>x</script> --><scripts/></a>"},
      {"<a><script>never closed", 1, "<a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    const ScriptElements found = find_script_elements(c.xml);
    EXPECT_EQ(found.count, c.count);
    EXPECT_EQ(found.without, c.without);
  }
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
