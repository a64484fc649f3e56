// Making documents smaller with "pdf_optimize_start" through the headless
// driver; results are read back with qpdf, pdffonts, pdftotext and pdftoppm
// as independent readers.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/font_files.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

std::string stream_object(const std::string& dict_entries, const std::string& data) {
  return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Glyph ids of a text in a font file, through FreeType.
std::vector<unsigned> glyph_ids(const std::string& font, const std::u32string& text) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  std::vector<unsigned> ids;
  if (FT_New_Face(library, font.c_str(), 0, &face) == 0) {
    for (char32_t c : text) ids.push_back(FT_Get_Char_Index(face, c));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ids;
}

// One page showing text in a whole embedded TrueType font as an Identity-H
// CID font with a ToUnicode map, so that text extraction still works.
std::string full_font_pdf(const std::string& font_path, const std::u32string& text) {
  const std::string program = read_file_bytes(font_path);
  const auto ids = glyph_ids(font_path, text);
  std::string shown, cmap_entries;
  for (size_t i = 0; i < ids.size(); ++i) {
    shown += hex4(ids[i]);
    cmap_entries += "<" + hex4(ids[i]) + "> <" + hex4(static_cast<unsigned>(text[i])) + ">\n";
  }
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /QvTest def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
      std::to_string(ids.size()) + " beginbfchar\n" + cmap_entries + "endbfchar endcmap end end";
  const std::string content = "BT /F1 36 Tf 72 700 Td <" + shown + "> Tj ET";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      stream_object("", content),
      "<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H /DescendantFonts [6 0 R] "
      "/ToUnicode 9 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 /CIDToGIDMap /Identity >>",
      "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /FontBBox [-1000 -400 2000 1200] /ItalicAngle 0 "
      "/Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
      stream_object("/Filter /FlateDecode /Length1 " + std::to_string(program.size()), deflate_bytes(program)),
      stream_object("", cmap),
  });
}

// Two image XObjects with the same bytes drawn side by side.
std::string twin_images_pdf() {
  std::string pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels += static_cast<char>((i * 7) % 251);
  const std::string image = stream_object("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace "
                                          "/DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                                          deflate_bytes(pixels));
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /A 5 0 R /B 6 0 R >> >> "
      "/Contents 4 0 R >>",
      stream_object("", "q 100 0 0 100 20 50 cm /A Do Q q 100 0 0 100 160 50 cm /B Do Q"),
      image,
      image,
  });
}

DriverJson optimize(const DriverJson& id, int doc, DriverJson options, int channel) {
  return request(id, "pdf_optimize_start",
                 {{"doc", doc}, {"options", std::move(options)}, {"onEvent", {{"__channel", channel}}}});
}

DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The final event of a job's channel.
DriverJson final_event(const DriverRun& run, int channel) {
  const auto events = run.channel_events(static_cast<uint64_t>(channel));
  return events.empty() ? DriverJson() : events.back();
}

uint64_t decoded_font_program_size(const fs::path& file, const std::string& password = "") {
  QPDF pdf;
  pdf.processFile(file.string().c_str(), password.empty() ? nullptr : password.c_str());
  for (auto& object : pdf.getAllObjects()) {
    if (object.isDictionary() && object.hasKey("/FontFile2")) {
      return object.getKey("/FontFile2").getStreamData(qpdf_dl_generalized)->getSize();
    }
  }
  return 0;
}

std::string tool_output(const std::string& command) { return run_tool(command).output; }

}  // namespace

// The font program is cut down to the glyphs shown while every reader still
// finds the font embedded, the same text and the same pixels; the output
// lands with ".pdf" added and packed into object streams, and the open
// document is left alone.
TEST(Optimize, SubsetsAnEmbeddedFontIntoANewFileWithObjectStreams) {
  const fs::path dir = fresh_test_dir("optimize-font");
  const fs::path source = write_fixture(dir / "font.pdf", full_font_pdf(kDejaVuSans, U"Hallo"));
  const fs::path target = dir / "small";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      optimize("start", 1, {{"path", target.string()}}, 1),
      wait_for(1),
      request("state", "pdf_state", {{"doc", 1}}),
  });
  ASSERT_TRUE(run.reply("start").contains("ok")) << run.reply("start").dump();
  const DriverJson done = final_event(run, 1);
  ASSERT_EQ(done.value("type", ""), "done") << done.dump();
  const DriverJson& result = done["result"];
  EXPECT_EQ(result["fonts"], 1);
  EXPECT_EQ(result["path"], target.string() + ".pdf");
  EXPECT_TRUE(result["state"].is_null());
  EXPECT_LT(result["after"].get<uint64_t>(), result["before"].get<uint64_t>());

  const fs::path written = target.string() + ".pdf";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(fs::file_size(written), result["after"].get<uint64_t>());
  EXPECT_LT(decoded_font_program_size(written) * 4, decoded_font_program_size(source));
  EXPECT_EQ(run_qpdf_tool("--check " + written.string()).exit_code, 0);
  EXPECT_NE(run_qpdf_tool("--show-xref " + written.string()).output.find("compressed"), std::string::npos);
  EXPECT_NE(tool_output("pdffonts " + shell_quote(written)).find("CID TrueType      Identity-H       yes"),
            std::string::npos)
      << tool_output("pdffonts " + shell_quote(written));
  EXPECT_EQ(tool_output("pdftotext " + shell_quote(written) + " -"), tool_output("pdftotext " + shell_quote(source) + " -"));
  EXPECT_NE(tool_output("pdftotext " + shell_quote(written) + " -").find("Hallo"), std::string::npos);
  run_tool("pdftoppm -r 50 -gray " + shell_quote(source) + " " + shell_quote(dir / "before"));
  run_tool("pdftoppm -r 50 -gray " + shell_quote(written) + " " + shell_quote(dir / "after"));
  EXPECT_EQ(read_file_bytes(dir / "before-1.pgm"), read_file_bytes(dir / "after-1.pgm"));

  const DriverJson& state = run.reply("state")["ok"];
  EXPECT_EQ(state["revision"], 1);
  EXPECT_EQ(state["canUndo"], false);
}

// In place: two identical image streams become one, the change is one undo
// step "optimize", and undo brings the old document back.
TEST(Optimize, MergesDuplicateStreamsInPlaceAsOneUndoStep) {
  const fs::path dir = fresh_test_dir("optimize-twins");
  const fs::path source = write_fixture(dir / "twins.pdf", twin_images_pdf());
  const fs::path saved = dir / "saved.pdf";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      optimize("start", 1, DriverJson::object(), 1),
      wait_for(1),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
  });
  const DriverJson done = final_event(run, 1);
  ASSERT_EQ(done.value("type", ""), "done") << done.dump();
  EXPECT_EQ(done["result"]["merged"], 1);
  EXPECT_TRUE(done["result"]["path"].is_null());
  EXPECT_EQ(done["result"]["state"]["undoLabel"], "optimize");
  EXPECT_EQ(done["result"]["state"]["revision"], 2);
  EXPECT_EQ(done["result"]["state"]["dirty"], true);
  const auto pages = inspect_pages(saved);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  EXPECT_NE(tool_output("pdfimages -list " + shell_quote(saved)).find("image      64    64  gray"), std::string::npos);
  ASSERT_TRUE(run.reply("undo").contains("ok")) << run.reply("undo").dump();
}

// An encrypted document stays encrypted with the same passwords, in the
// plain form, both in place and in a new file.
TEST(Optimize, EncryptedDocumentsStayEncryptedWithTheirPasswords) {
  const fs::path dir = fresh_test_dir("optimize-encrypted");
  const std::string plain = full_font_pdf(kLiberationSans, U"Secret");
  const fs::path source = write_fixture(dir / "locked.pdf", encrypt_pdf(plain, "user", "owner", 4));
  const fs::path target = dir / "out.pdf";
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}, {"password", "user"}}),
      optimize("file", 1, {{"path", target.string()}}, 1),
      wait_for(1),
      optimize("inplace", 1, {{"level", "small"}}, 2),
      wait_for(2),
  });
  const DriverJson to_file = final_event(run, 1);
  ASSERT_EQ(to_file.value("type", ""), "done") << to_file.dump();
  EXPECT_EQ(to_file["result"]["fonts"], 1);
  EXPECT_EQ(run_qpdf_tool("--requires-password " + target.string()).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--check --password=user " + target.string()).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--check --password=owner " + target.string()).exit_code, 0);
  EXPECT_NE(tool_output("pdftotext -upw user " + shell_quote(target) + " -").find("Secret"), std::string::npos);
  EXPECT_LT(decoded_font_program_size(target, "user") * 4, decoded_font_program_size(source, "user"));

  const DriverJson in_place = final_event(run, 2);
  ASSERT_EQ(in_place.value("type", ""), "done") << in_place.dump();
  EXPECT_EQ(in_place["result"]["state"]["encrypted"], true);
  EXPECT_EQ(in_place["result"]["state"]["undoLabel"], "optimize");
}

// A file that cannot be made smaller stays as it is: after equals before,
// no undo entry, and with "path" the file's own bytes are written.
TEST(Optimize, AMinimalFileIsLeftAsItIs) {
  const fs::path dir = fresh_test_dir("optimize-minimal");
  const fs::path first = dir / "first.pdf";
  const fs::path again = dir / "again.pdf";
  write_fixture(dir / "source.pdf", make_lettered_pdf(2));
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", (dir / "source.pdf").string()}}),
      optimize("first", 1, {{"path", first.string()}}, 1),
      wait_for(1),
      request("open-min", "pdf_open", {{"path", first.string()}}),
      optimize("inplace", 2, DriverJson::object(), 2),
      wait_for(2),
      optimize("copy", 2, {{"path", again.string()}}, 3),
      wait_for(3),
  });
  ASSERT_EQ(final_event(run, 1).value("type", ""), "done") << final_event(run, 1).dump();
  const DriverJson in_place = final_event(run, 2);
  ASSERT_EQ(in_place.value("type", ""), "done") << in_place.dump();
  EXPECT_EQ(in_place["result"]["after"], in_place["result"]["before"]);
  EXPECT_EQ(in_place["result"]["before"], fs::file_size(first));
  EXPECT_EQ(in_place["result"]["state"]["canUndo"], false);
  EXPECT_EQ(in_place["result"]["state"]["revision"], 1);
  ASSERT_EQ(final_event(run, 3).value("type", ""), "done") << final_event(run, 3).dump();
  EXPECT_EQ(read_file_bytes(again), read_file_bytes(first));
}

// Malformed options reject the call and start no job; a document that is
// not open fails the job.
TEST(Optimize, ArgumentsAndMissingDocuments) {
  const auto run = run_driver({
      optimize("level", 1, {{"level", "tiny"}}, 1),
      optimize("quality", 1, {{"level", "custom"}, {"quality", 300}}, 2),
      optimize("switch", 1, {{"fonts", nullptr}}, 3),
      optimize("missing", 7, {{"dpi", nullptr}, {"path", nullptr}, {"other", 1}}, 4),
      wait_for(4),
  });
  for (const char* id : {"level", "quality", "switch"}) {
    EXPECT_TRUE(run.reply(id).contains("err")) << id << " " << run.reply(id).dump();
  }
  ASSERT_TRUE(run.reply("missing").contains("ok")) << run.reply("missing").dump();
  EXPECT_EQ(final_event(run, 4), DriverJson::parse(R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})"));
}
