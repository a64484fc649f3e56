// Names holding "#", delimiters, white space, control bytes and bytes
// outside 33..126 read back as the same bytes after every route that writes
// a document's objects, and a "#" without two hexadecimal digits after it is
// written back as it stood.
// qpdf 11.3 writes a name's "#" bare: sanitising and size reduction turned a
// stamp's icon /#23Accepted into /#Accepted (the byte 0xAC, then "cepted")
// and /#2300zv into /#00zv (a zero byte), and a font resource named /F#2312
// became /F#12, so the text drawn in it lost its font. PDFium, whose save
// every route starts from, wrote the bytes 0x01 and 0x7F of a name raw (qpdf
// then reads an unknown token and makes up keys) and decoded /Fa#4z, /Nx#zz
// and /Som#ething into /Fa@, /Nx#00 and /Som#E0hing, so the fonts no longer
// matched the names the content gives them and their lines disappeared.

#include <gtest/gtest.h>

#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/rewrite/name_spelling.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// Each name as qpdf holds it (its bytes) and as a file spells it.
struct Name {
  std::string bytes;
  std::string spelled;
};
const Name kIcon{"/#Accepted", "/#23Accepted"};
const std::vector<Name> kListed = {
    kIcon,
    {"/#00zv", "/#2300zv"},
    {"/a(b) c/d%", "/a#28b#29#20c#2Fd#25"},
    {"/[x]{y}<z>", "/#5Bx#5D#7By#7D#3Cz#3E"},
    {std::string("/tab\tnl\n", 8), "/tab#09nl#0A"},
    {"/h\xC3\xA9", "/h#C3#A9"},
    {"/c\x01trl\x1F", "/c#01trl#1F"},
    {"/del\x7F", "/del#7F"},
    // qpdf holds a "#" without two hexadecimal digits after it as a zero byte.
    {std::string("/Nx\0zz", 6), "/Nx#zz"},
};
// Each font key as qpdf holds it, as the file spells it, and the line drawn
// in that font.
struct FontKey {
  std::string bytes;
  std::string spelled;
  std::string line;
};
const std::vector<FontKey> kFontKeys = {
    {"/F#12", "/F#2312", "Hello names"},
    {std::string("/Fa\0" "4z", 6), "/Fa#4z", "Fa four zed"},
    {std::string("/Nx\0zz", 6), "/Nx#zz", "No hex charlie"},
    {std::string("/Som\0ething", 11), "/Som#ething", "Something odd"},
    {"/G\x01", "/G#01", "Control key"},
    {"/H\x7F", "/H#7F", "Delete key"},
};
const std::vector<std::string> kEntryKeys = {"/K#ey", "/D\x7F"};  // spelled /K#23ey and /D#7F

// One page with a line of text drawn in each font of kFontKeys, a stamp
// annotation whose icon and a list of names hold the names above and two of
// whose keys hold a "#" and 0x7F, and a text field (for flattening).
std::string names_pdf() {
  std::string listed;
  for (const Name& name : kListed) listed += name.spelled + " ";
  std::string fonts;
  std::string content;
  int y = 700;
  for (const FontKey& key : kFontKeys) {
    fonts += key.spelled + " 5 0 R ";
    content += "BT " + key.spelled + " 24 Tf 72 " + std::to_string(y) + " Td (" + key.line + ") Tj ET\n";
    y -= 40;
  }
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fonts +
          ">> >> /Contents 4 0 R /Annots [6 0 R 7 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Annot /Subtype /Stamp /Rect [300 300 400 350] /Name " + kIcon.spelled + " /QvNames [" + listed +
          "] /K#23ey (kept) /D#7F (kept) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /V (typed) /Rect [300 100 500 130] /P 3 0 R /F 4 >>",
  });
}

struct Found {
  std::string icon;
  std::vector<std::string> listed;
  std::vector<std::string> entry_keys;
  std::vector<std::string> font_keys;
};

// The names as qpdf's reader takes them from the written file.
Found names_in(const fs::path& file, const std::string& password) {
  QPDF pdf;
  pdf.processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
  Found found;
  QPDFObjectHandle page = pdf.getAllPages().at(0);
  for (const FontKey& key : kFontKeys) {
    if (page.getKey("/Resources").getKey("/Font").hasKey(key.bytes)) found.font_keys.push_back(key.bytes);
  }
  for (auto& annot : page.getKey("/Annots").aitems()) {
    if (!annot.getKey("/Subtype").isNameAndEquals("/Stamp")) continue;
    found.icon = annot.getKey("/Name").isName() ? annot.getKey("/Name").getName() : "";
    for (auto& name : annot.getKey("/QvNames").aitems()) found.listed.push_back(name.isName() ? name.getName() : "");
    for (const std::string& key : kEntryKeys) {
      if (annot.hasKey(key)) found.entry_keys.push_back(key);
    }
  }
  return found;
}

DriverJson channel(int n) { return {{"__channel", n}}; }
DriverJson wait_for(int n) { return {{"cmd", "@wait"}, {"args", {{"channel", n}}}}; }

struct Route {
  std::string name;
  // The requests that change or write the document open as doc, which write
  // the file out (a save as, unless the route writes one itself).
  std::function<std::vector<DriverJson>(int doc, const fs::path& out)> requests;
  std::string password;
  // The first line as the route leaves it.
  std::string text = "Hello names";
  // A size reduction: its rewrite must be the bytes written.
  bool reduces = false;
};

// qpdf's warnings, but those of a name with a stray "#", one a line.
std::string warnings_other_than_stray_number_signs(const std::string& output) {
  std::string others;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("WARNING") != std::string::npos && line.find("name with stray #") == std::string::npos) {
      others += line + "\n";
    }
  }
  return others;
}

// The written file holds every name of the fixture as its bytes, and each
// line of text is drawn in its font; first_line is the first line's text.
void expect_names_kept(const fs::path& out, const std::string& password, const std::string& first_line) {
  const std::string option = password.empty() ? "" : " --password=" + password;
  // qpdf warns of each "#" without two hexadecimal digits, as it does
  // reading the fixture; of nothing else.
  const ToolRun check = run_qpdf_tool("--check" + option + " " + out.string());
  EXPECT_EQ(check.exit_code, 3) << check.output;
  EXPECT_EQ(warnings_other_than_stray_number_signs(check.output), "") << check.output;

  const Found found = names_in(out, password);
  EXPECT_EQ(found.icon, kIcon.bytes);
  std::vector<std::string> expected;
  for (const Name& name : kListed) expected.push_back(name.bytes);
  EXPECT_EQ(found.listed, expected);
  EXPECT_EQ(found.entry_keys, kEntryKeys);
  std::vector<std::string> font_keys;
  for (const FontKey& key : kFontKeys) font_keys.push_back(key.bytes);
  EXPECT_EQ(found.font_keys, font_keys);
  // Every line finds its font under the name the content gives.
  const std::string text =
      run_tool("pdftotext" + (password.empty() ? "" : " -upw " + password) + " -f 1 -l 1 " + shell_quote(out) + " -")
          .output;
  EXPECT_NE(text.find(first_line), std::string::npos) << text;
  for (size_t k = 1; k < kFontKeys.size(); ++k) EXPECT_NE(text.find(kFontKeys[k].line), std::string::npos) << text;
}

std::vector<DriverJson> then_save(int doc, const fs::path& out, std::vector<DriverJson> requests) {
  requests.push_back(request("save-" + std::to_string(doc), "pdf_save_as", {{"doc", doc}, {"path", out.string()}}));
  return requests;
}

}  // namespace

TEST(WrittenNames, SpellingEscapesEveryByteThatIsNotRegular) {
  for (const Name& name : kListed) EXPECT_EQ(name_spelling(name.bytes), name.spelled) << name.spelled;
  // A "#" the reader found without two hexadecimal digits (kept as a zero
  // byte) is written back as it stood.
  EXPECT_EQ(name_spelling(std::string("/a\0zv", 5)), "/a#zv");
  EXPECT_EQ(name_spelling("/Plain-Name_1.x"), "/Plain-Name_1.x");
  // Operands the program writes into content, composite ones included.
  const QPDFObjectHandle properties = QPDFObjectHandle::parse("<< /Tag#23 [/#23A /B] >>");
  EXPECT_EQ(written_object_text(properties), "<< /Tag#23 [ /#23A /B ] >>");
  EXPECT_EQ(written_object_text(QPDFObjectHandle::newName("/#Accepted")), "/#23Accepted");
}

TEST(WrittenNames, EveryRouteThatWritesObjectsKeepsEveryNamesBytes) {
  const fs::path dir = fresh_test_dir("written-names");
  const fs::path source = write_fixture(dir / "names.pdf", names_pdf());
  const std::vector<Route> routes = {
      {"plain save", [&](int doc, const fs::path& out) { return then_save(doc, out, {}); }},
      {"metadata removal",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("sanitize", "pdf_redact_sanitize", {{"doc", doc}, {"options", {{"metadata", true}}}})});
       }},
      {"every hidden category removed",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("sanitize-all", "pdf_redact_sanitize",
                                             {{"doc", doc}, {"options", {true, true, true, true, true}}})});
       }},
      {"size reduction in place",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("optimize", "pdf_optimize_start", {{"doc", doc}, {"options", DriverJson::object()}, {"onEvent", channel(doc)}}),
                                     wait_for(doc)});
       },
       "", "Hello names", true},
      {"size reduction into a file",
       [&](int doc, const fs::path& out) {
         return std::vector<DriverJson>{
             request("optimize-file", "pdf_optimize_start",
                     {{"doc", doc}, {"options", {{"path", out.string()}}}, {"onEvent", channel(doc)}}),
             wait_for(doc)};
       },
       "", "Hello names", true},
      {"header stamp",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("stamp", "pdf_stamp_text",
                                             {{"doc", doc}, {"options", {{"kind", "header"}, {"items", {{{"slot", "topLeft"}, {"text", "Head"}}}}}}})});
       }},
      {"form flattened",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("flatten", "pdf_forms_flatten", {{"doc", doc}, {"annotations", false}})});
       }},
      {"note added",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("note", "pdf_annotate_add",
                                             {{"doc", doc}, {"page", 0},
                                              {"spec", DriverJson::parse(R"({"kind":"note","rect":{"x":20,"y":20,"w":20,"h":20}})")}})});
       }},
      {"redaction",
       [&](int doc, const fs::path& out) {
         const DriverJson marks = DriverJson::parse(R"([{"page":0,"rects":[{"x":400,"y":20,"w":50,"h":20}]}])");
         return then_save(doc, out, {request("redact", "pdf_redact_apply_start",
                                             {{"doc", doc}, {"marks", marks}, {"options", DriverJson::object()}, {"onEvent", channel(doc)}}),
                                     wait_for(doc)});
       }},
      {"text edited in its own font",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("edit", "pdf_content_edit_text",
                                             {{"doc", doc}, {"page", 0}, {"index", 0}, {"change", {{"text", "Hello manes"}}}})});
       },
       "", "Hello manes"},
      {"protection",
       [&](int doc, const fs::path& out) {
         return then_save(doc, out, {request("protect", "pdf_security_apply", {{"doc", doc}, {"options", {{"openPassword", "pw"}}}})});
       },
       "pw"},
      {"page extraction",
       [&](int doc, const fs::path& out) {
         return std::vector<DriverJson>{request("extract", "pdf_pages_extract", {{"doc", doc}, {"pages", {0}}, {"path", out.string()}})};
       }},
      // Last: the merged document takes the next id.
      {"merge",
       [&](int, const fs::path& out) {
         return std::vector<DriverJson>{
             request("merge", "pdf_merge_files", {{"paths", {source.string(), source.string()}}, {"path", out.string()}})};
       }},
  };

  std::vector<DriverJson> requests;
  for (size_t i = 0; i < routes.size(); ++i) {
    const int doc = static_cast<int>(i) + 1;
    requests.push_back(request("open-" + std::to_string(doc), "pdf_open", {{"path", source.string()}}));
    for (DriverJson& line : routes[i].requests(doc, dir / ("route-" + std::to_string(doc) + ".pdf"))) {
      if (line.contains("id")) line["id"] = line["id"].get<std::string>() + "-" + std::to_string(doc);
      requests.push_back(std::move(line));
    }
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);

  for (size_t i = 0; i < routes.size(); ++i) {
    const Route& route = routes[i];
    SCOPED_TRACE(route.name);
    const fs::path out = dir / ("route-" + std::to_string(i + 1) + ".pdf");
    ASSERT_TRUE(fs::exists(out)) << "nothing written";
    if (route.reduces) {
      const DriverJson done = run.channel_events(i + 1).back();
      EXPECT_LT(done["result"]["after"], done["result"]["before"]) << done.dump();
    }
    expect_names_kept(out, route.password, route.text);
  }
}

// PDFium learns how the file spelled a name from the file itself, also
// where the name stands in a compressed object stream.
TEST(WrittenNames, NamesInObjectStreamsAreWrittenAsTheFileSpelledThem) {
  const fs::path dir = fresh_test_dir("written-names-object-streams");
  const std::string plain = names_pdf();
  QPDF packed;
  packed.processMemoryFile("names.pdf", plain.data(), plain.size());
  std::string source_bytes;
  {
    const NamesSpelledForWriting spelled(packed);
    QPDFWriter writer(packed);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    source_bytes.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }
  ASSERT_NE(source_bytes.find("/ObjStm"), std::string::npos);
  ASSERT_EQ(source_bytes.find("/Nx#zz"), std::string::npos) << "the names are compressed";
  const fs::path source = write_fixture(dir / "packed.pdf", source_bytes);
  const fs::path out = dir / "saved.pdf";
  const auto run = run_driver({request("open", "pdf_open", {{"path", source.string()}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})});
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  expect_names_kept(out, "", "Hello names");
}
