// Making documents smaller with "pdf_optimize_start" through the headless
// driver; results are read back with qpdf, pdffonts, pdftotext and pdftoppm
// as independent readers.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <sstream>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/font_files.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The length is taken from the string, so binary data with zero bytes is measured in full. The
// line break before endstream is not part of it.
std::string stream_object(const std::string& dict_entries, const std::string& data) {
  return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Identity-H reads codes of two bytes, so a glyph id has to fill exactly four hex digits: 36
// becomes "0024". Without the padding, neighbouring codes in the shown string would run together.
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Glyph ids of a text in a font file, through FreeType.
std::vector<unsigned> glyph_ids(const std::string& font, const std::u32string& text) {
  // The ids keep the order of the text, repeats included, and a character the font lacks gives 0.
  // If the font file cannot be opened the result is empty, so callers that index by position must
  // go by the size of the ids, not of the text.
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
  // The shown string holds glyph ids, so each one also needs a line in the map that leads back to
  // its character. "Hallo" writes the line for "l" twice, and the count before beginbfchar is
  // ids.size(), 5, which matches the lines written. Characters go out as four digits, so the text
  // has to stay within U+FFFF.
  for (size_t i = 0; i < ids.size(); ++i) {
    shown += hex4(ids[i]);
    cmap_entries += "<" + hex4(ids[i]) + "> <" + hex4(static_cast<unsigned>(text[i])) + ">\n";
  }
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /QvTest def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange " +
      std::to_string(ids.size()) + " beginbfchar\n" + cmap_entries + "endbfchar endcmap end end";
  const std::string content = "BT /F1 36 Tf 72 700 Td <" + shown + "> Tj ET";
  // The position in this list is the object number, so the references depend on the order: 5 is
  // the Type0 font, 6 its CID font, 7 the descriptor, 8 the font program and 9 the ToUnicode map.
  // With /CIDToGIDMap /Identity a code is the glyph id itself. There is no /W array, so each glyph
  // advances by /DW, 600 / 1000 x 36 = 21.6 points, whatever its real width.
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
  // The values run from 0 to 250 and fit a byte. The 251-value cycle does not line up with rows of
  // 64, so the rows differ. Shown at 100 points, 64 pixels are about 46 an inch, below the
  // resolution targets used in these tests, so merging is what is left to do for the images.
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

// The reply under id only says whether the job was accepted; progress and outcome arrive as events
// on the channel. The options pass through untouched, so a test can send malformed ones. Without
// "path" the open document itself is reduced.
DriverJson optimize(const DriverJson& id, int doc, DriverJson options, int channel) {
  return request(id, "pdf_optimize_start",
                 {{"doc", doc}, {"options", std::move(options)}, {"onEvent", {{"__channel", channel}}}});
}

// Belongs between a job and the requests that depend on its outcome, such as a save of the reduced
// document. The entry has no id; tests read the outcome with final_event.
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The final event of a job's channel.
DriverJson final_event(const DriverRun& run, int channel) {
  const auto events = run.channel_events(static_cast<uint64_t>(channel));
  return events.empty() ? DriverJson() : events.back();
}

// Looks for the first dictionary with a /FontFile2 entry and measures the program after its
// filters are undone, so two files can be compared without their compression playing a part. The
// result is 0 if no such dictionary exists.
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

// Drops the exit code; checks that depend on one read exit_code from run_qpdf_tool instead.
std::string tool_output(const std::string& command) { return run_tool(command).output; }

}  // namespace

// The font program is cut down to the glyphs shown while every reader still
// finds the font embedded, the same text and the same pixels; the output
// lands with ".pdf" added and packed into object streams, and the open
// document is left alone.
TEST(Optimize, SubsetsAnEmbeddedFontIntoANewFileWithObjectStreams) {
  const fs::path dir = fresh_test_dir("optimize-font");
  const fs::path source = write_fixture(dir / "font.pdf", full_font_pdf(kDejaVuSans, U"Hallo"));
  // The target has no extension on purpose, so the result has to report the name that was really
  // written.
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
  // A job with a path changes no open document and so has no new state to report. In-place jobs
  // are the reverse: a state and a null path.
  EXPECT_TRUE(result["state"].is_null());
  EXPECT_LT(result["after"].get<uint64_t>(), result["before"].get<uint64_t>());

  const fs::path written = target.string() + ".pdf";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(fs::file_size(written), result["after"].get<uint64_t>());
  // "Hallo" needs four different glyphs, so the decoded program must shrink to under a quarter.
  // Multiplying the smaller side keeps the comparison free of integer division.
  EXPECT_LT(decoded_font_program_size(written) * 4, decoded_font_program_size(source));
  EXPECT_EQ(run_qpdf_tool("--check " + written.string()).exit_code, 0);
  // qpdf lists an object as "compressed" when it is stored inside an object stream, so one such
  // entry shows that object streams were written.
  EXPECT_NE(run_qpdf_tool("--show-xref " + written.string()).output.find("compressed"), std::string::npos);
  // The spaces inside the search text are pdffonts' column padding, and "yes" is its column for
  // embedded fonts. All three facts must stand in one row for the search to succeed.
  EXPECT_NE(tool_output("pdffonts " + shell_quote(written)).find("CID TrueType      Identity-H       yes"),
            std::string::npos)
      << tool_output("pdffonts " + shell_quote(written));
  EXPECT_EQ(tool_output("pdftotext " + shell_quote(written) + " -"), tool_output("pdftotext " + shell_quote(source) + " -"));
  EXPECT_NE(tool_output("pdftotext " + shell_quote(written) + " -").find("Hallo"), std::string::npos);
  // pdftoppm adds the page number and, with -gray, the .pgm extension, which is where
  // "before-1.pgm" and "after-1.pgm" come from. Both pages are drawn with the same settings, so
  // equal files mean equal pixels.
  run_tool("pdftoppm -r 50 -gray " + shell_quote(source) + " " + shell_quote(dir / "before"));
  run_tool("pdftoppm -r 50 -gray " + shell_quote(written) + " " + shell_quote(dir / "after"));
  EXPECT_EQ(read_file_bytes(dir / "before-1.pgm"), read_file_bytes(dir / "after-1.pgm"));

  // This state was requested after the job had ended. Revision 1 with nothing to undo is what a
  // freshly opened document reports.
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
  // The save has to stand between the wait and the undo: earlier it could catch the document
  // before the merge, later it would write the restored one. The empty options object asks for an
  // in-place job with default settings.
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
  // Two /Image objects went in, so this guards against a merge that leaves the page without a
  // picture it can still draw at 64 x 64.
  EXPECT_NE(tool_output("pdfimages -list " + shell_quote(saved)).find("image      64    64  gray"), std::string::npos);
  ASSERT_TRUE(run.reply("undo").contains("ok")) << run.reply("undo").dump();
}

// In place, the size the job reports is the size a save writes: saving the
// reduced document writes the bytes the reduction made, object streams
// included, for as long as the document is in that state (also after an
// undo and redo back to it); a later change is saved as PDFium writes it.
TEST(Optimize, SavingAfterAnInPlaceReductionWritesTheReportedSizeWithItsObjectStreams) {
  const fs::path dir = fresh_test_dir("optimize-then-save");
  const fs::path source = write_fixture(dir / "font.pdf", full_font_pdf(kDejaVuSans, U"Hallo"));
  const fs::path back = dir / "back.pdf";
  const fs::path turned = dir / "turned.pdf";
  // The order builds the states to compare. "save" writes the reduced document over its source;
  // the rotation moves away from that state and the undo returns to it for "back"; the redo brings
  // the rotation back for "turned". The later saves go to other paths, so the source file still
  // holds the result of "save" when the checks read it.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", source.string()}}),
      optimize("start", 1, DriverJson::object(), 1),
      wait_for(1),
      request("save", "pdf_save", {{"doc", 1}}),
      request("rotate", "pdf_pages_rotate", {{"doc", 1}, {"pages", {0}}, {"degrees", 90}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
      request("back", "pdf_save_as", {{"doc", 1}, {"path", back.string()}}),
      request("redo", "pdf_redo", {{"doc", 1}}),
      request("turned", "pdf_save_as", {{"doc", 1}, {"path", turned.string()}}),
  });
  const DriverJson done = final_event(run, 1);
  ASSERT_EQ(done.value("type", ""), "done") << done.dump();
  const uint64_t after = done["result"]["after"];
  EXPECT_LT(after, done["result"]["before"].get<uint64_t>());

  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  // Three numbers have to agree: the size the job announced, the size in the save reply and the
  // size on disk.
  EXPECT_EQ(run.reply("save")["ok"]["fileSize"], after);
  EXPECT_EQ(fs::file_size(source), after);
  EXPECT_EQ(run_qpdf_tool("--check " + source.string()).exit_code, 0);
  EXPECT_NE(run_qpdf_tool("--show-xref " + source.string()).output.find("compressed"), std::string::npos);
  EXPECT_NE(tool_output("pdftotext " + shell_quote(source) + " -").find("Hallo"), std::string::npos);

  ASSERT_TRUE(run.reply("back").contains("ok")) << run.reply("back").dump();
  // Equal bytes, not just equal sizes, show that returning to the reduced state by undo brings
  // back the same written form, object streams included.
  EXPECT_EQ(read_file_bytes(back), read_file_bytes(source));

  ASSERT_TRUE(run.reply("turned").contains("ok")) << run.reply("turned").dump();
  const auto pages = inspect_pages(turned);
  ASSERT_EQ(pages.size(), 1u);
  // The rotation is read from the file saved after the redo. If the stored bytes of the reduction
  // were written here as well, the page would still be unrotated.
  EXPECT_EQ(pages[0].rotate, 90);
}

// An encrypted document stays encrypted with the same passwords, in the
// plain form, both in place and in a new file.
TEST(Optimize, EncryptedDocumentsStayEncryptedWithTheirPasswords) {
  const fs::path dir = fresh_test_dir("optimize-encrypted");
  const std::string plain = full_font_pdf(kLiberationSans, U"Secret");
  const fs::path source = write_fixture(dir / "locked.pdf", encrypt_pdf(plain, "user", "owner", 4));
  const fs::path target = dir / "out.pdf";
  // Both jobs run on the same document. The first writes a new file and leaves the document alone,
  // so the second, in place, still starts from the full font.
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
  // With --requires-password, qpdf exits with 0 when a password is needed to open the file. An
  // unencrypted file would give another code, so this fails if the encryption was lost.
  EXPECT_EQ(run_qpdf_tool("--requires-password " + target.string()).exit_code, 0);
  // The document was opened with the user password alone, yet the output must open with the owner
  // password too.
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
  // The first job's output is opened as document 2 and serves as the file that cannot shrink
  // further. The in-place job must leave it unchanged, because the copy job after it is compared
  // with the bytes of that same file.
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
  // "before" is the size of the file as it was opened, so equal sizes here mean the job measured
  // the file itself and not a rewritten form of it.
  EXPECT_EQ(in_place["result"]["before"], fs::file_size(first));
  EXPECT_EQ(in_place["result"]["state"]["canUndo"], false);
  EXPECT_EQ(in_place["result"]["state"]["revision"], 1);
  ASSERT_EQ(final_event(run, 3).value("type", ""), "done") << final_event(run, 3).dump();
  EXPECT_EQ(read_file_bytes(again), read_file_bytes(first));
}

// Malformed options reject the call and start no job; a document that is
// not open fails the job.
TEST(Optimize, ArgumentsAndMissingDocuments) {
  // No document is opened, so any accepted job must fail. The first three requests have an unknown
  // level, a quality of 300 and a null switch. The fourth shows what is tolerated: null for "dpi"
  // and "path", and an unknown key. Only channel 4 is waited for, since the rejected calls start
  // no job that could report.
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
  // The whole event is compared, so an additional field would fail the test as well.
  EXPECT_EQ(final_event(run, 4), DriverJson::parse(R"({"type":"failed","code":"DOCUMENT_NOT_FOUND"})"));
}

namespace {

// An RGB Flate image of width x height pixels shown at the given size in
// points (a smooth picture with a little texture, like a scan), optionally
// with extra image dictionary entries.
std::string photo_pdf(int width, int height, float shown_width, float shown_height, const std::string& extra = "") {
  std::string pixels;
  pixels.reserve(static_cast<size_t>(width) * height * 3);
  // Red rises from left to right and green from top to bottom, both from 0 to 254 at most, as x
  // stays below width. Blue moves between 128 and 136 for the texture. Rows run from the top,
  // three bytes a pixel without padding, as 8-bit DeviceRGB data expects.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels += static_cast<char>((x * 255) / width);
      pixels += static_cast<char>((y * 255) / height);
      pixels += static_cast<char>(128 + ((x * 13 + y * 7) % 9));
    }
  }
  // Width and height fill the scaling places of the cm matrix, in points. 2400 x 3000 pixels shown
  // at 216 x 288 points cover 3 x 4 inches, which makes 800 by 750 pixels an inch.
  const std::string size = std::to_string(shown_width) + " 0 0 " + std::to_string(shown_height);
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 4 0 R >>",
      stream_object("", "q " + size + " 36 36 cm /Im Do Q"),
      stream_object("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                        std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode " +
                        extra,
                    deflate_bytes(pixels)),
  });
}

// The lower of pdfimages -list's x-ppi and y-ppi of the first image.
int listed_ppi(const fs::path& file) {
  std::istringstream lines(tool_output("pdfimages -list " + shell_quote(file)));
  std::string line;
  // The first two lines are the column titles and a rule, so the third line read is the first
  // image.
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, line);
  std::istringstream fields(line);
  std::vector<std::string> words;
  for (std::string word; fields >> word;) words.push_back(word);
  // Split at spaces, "object" and "ID" are separate words, which puts x-ppi at index 12 and y-ppi
  // at 13. A shorter line, as when no image is listed, gives -1 and so matches no expected
  // resolution.
  return words.size() > 13 ? std::min(std::stoi(words[12]), std::stoi(words[13])) : -1;
}

}  // namespace

// Images shown far sharper than the level needs are downsampled to its
// resolution and written as JPEG; an image with a colour-key mask is not
// coded lossily.
TEST(Optimize, ImagesAreDownsampledToTheLevelsResolution) {
  const fs::path dir = fresh_test_dir("optimize-images");
  const fs::path scan = write_fixture(dir / "scan.pdf", photo_pdf(2400, 3000, 216, 288));
  // At 600 x 750 pixels on 3 x 4 inches this image has 200 by 187.5 pixels an inch, about twice
  // what "small" asks for, so resolution is no reason to leave it alone. The mask names exact
  // sample ranges, and JPEG would shift samples into or out of them.
  const fs::path keyed = write_fixture(dir / "keyed.pdf", photo_pdf(600, 750, 216, 288, "/Mask [0 10 0 10 0 10]"));
  const struct {
    const char* level;
    int ppi;
  } levels[] = {{"small", 96}, {"balanced", 150}, {"high", 300}};
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", scan.string()}}),
                                      request("open-keyed", "pdf_open", {{"path", keyed.string()}})};
  // Each level writes to its own file, which leaves document 1 as it was, so all three start from
  // the full scan and not from the previous result. The index serves as request id and as channel.
  for (int i = 0; i < 3; ++i) {
    requests.push_back(optimize(i, 1, {{"level", levels[i].level}, {"path", (dir / levels[i].level).string()}}, i));
    requests.push_back(wait_for(i));
  }
  requests.push_back(optimize("keyed", 2, {{"level", "small"}, {"path", (dir / "keyed-out").string()}}, 9));
  requests.push_back(wait_for(9));
  const auto run = run_driver(requests);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(levels[i].level);
    const DriverJson done = final_event(run, i);
    ASSERT_EQ(done.value("type", ""), "done") << done.dump();
    EXPECT_EQ(done["result"]["images"], 1);
    const auto progress = run.channel_events(static_cast<uint64_t>(i));
    // The first event already carries the total, which is 1 because the page has a single image.
    EXPECT_EQ(progress.front(), DriverJson::parse(R"({"type":"progress","done":1,"total":1})"));
    const fs::path out = dir / (std::string(levels[i].level) + ".pdf");
    // The new size is a whole number of pixels, so the listed resolution may miss the target
    // slightly. At "small", 3 inches across need 3 x 96 = 288 pixels.
    EXPECT_NEAR(listed_ppi(out), levels[i].ppi, 2);
    EXPECT_NE(tool_output("pdfimages -list " + shell_quote(out)).find("jpeg"), std::string::npos);
    EXPECT_EQ(run_qpdf_tool("--check " + out.string()).exit_code, 0);
  }
  const DriverJson keyed_done = final_event(run, 9);
  ASSERT_EQ(keyed_done.value("type", ""), "done") << keyed_done.dump();
  EXPECT_EQ(keyed_done["result"]["images"], 0);
}

// Glyphs drawn only where a page's own content does not reach (a tiling
// pattern) survive the subset, and a font offered to content that cannot be
// read is not subset at all.
TEST(Optimize, FontsDrawnOutsideThePageContentKeepTheirGlyphs) {
  const fs::path dir = fresh_test_dir("optimize-hidden-text");
  const std::string base = full_font_pdf(kDejaVuSans, U"Hallo");
  // None of these letters occurs in "Hallo", so their glyphs survive only if the pattern's text is
  // taken into account.
  const auto ids = glyph_ids(kDejaVuSans, U"Wxyz");
  std::string shown;
  for (unsigned id : ids) shown += hex4(id);
  // The page fills a rectangle with a pattern that shows "Wxyz".
  const std::string pattern_text = "BT /F1 20 Tf 5 5 Td <" + shown + "> Tj ET";
  // The page holds no text operators of its own. /P1 refers to object 10, which this list does not
  // contain; the entry is replaced with the real pattern further down, before the file is written.
  const std::string pattern_pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Pattern << /P1 10 0 R >> >> "
      "/Contents 4 0 R >>",
      stream_object("", "/Pattern cs /P1 scn 0 0 300 300 re f"),
  });
  const fs::path pattern_file = write_fixture(dir / "pattern.pdf", [&] {
    // Take the font objects 5 to 9 of the base file and add the pattern.
    QPDF pdf;
    pdf.processMemoryFile("base", base.data(), base.size());
    QPDF page;
    page.processMemoryFile("page", pattern_pdf.data(), pattern_pdf.size());
    // Copies the font together with the objects it refers to into the other document. The stream
    // data may still be read from the source when the writer runs, so pdf has to stay alive until
    // then.
    QPDFObjectHandle font = page.copyForeignObject(pdf.getObject(5, 0));
    QPDFObjectHandle pattern = QPDFObjectHandle::newStream(&page, pattern_text);
    pattern.getDict().replaceKey("/PatternType", QPDFObjectHandle::newInteger(1));
    pattern.getDict().replaceKey("/PaintType", QPDFObjectHandle::newInteger(1));
    pattern.getDict().replaceKey("/TilingType", QPDFObjectHandle::newInteger(1));
    // The cell is as large as the steps, 150 x 40, so the tiles meet without overlapping and the
    // word repeats over the whole 300 x 300 page.
    pattern.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 150 40]"));
    pattern.getDict().replaceKey("/XStep", QPDFObjectHandle::newInteger(150));
    pattern.getDict().replaceKey("/YStep", QPDFObjectHandle::newInteger(40));
    pattern.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< >>"));
    pattern.getDict().getKey("/Resources").replaceKey("/Font", QPDFObjectHandle::newDictionary());
    // The chained calls work because qpdf handles share the underlying object: a change made
    // through getKey reaches the pattern's own dictionary.
    pattern.getDict().getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    QPDFObjectHandle first_page = page.getAllPages()[0];
    first_page.getKey("/Resources").getKey("/Pattern").replaceKey("/P1", pattern);
    QPDFWriter writer(page);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }());
  // The page shows "Hallo", then a form whose content does not decode.
  const fs::path broken_file = write_fixture(dir / "broken.pdf", [&] {
    QPDF pdf;
    pdf.processMemoryFile("base", base.data(), base.size());
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "BT /F1 20 Tf <" + shown + "> Tj ET");
    // Replaces the readable text given above with bytes that claim to be Flate but cannot be
    // inflated. The form has no /Resources of its own, so what it might show in the page's /F1
    // remains unknown.
    form.replaceStreamData("not zlib data", QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 300]"));
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    page.getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Fm", pdf.makeIndirectObject(form));
    // false appends the new content after the existing one, so "Hallo" is still drawn before the
    // form is called.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "/Fm Do"), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }());

  const auto run = run_driver({
      request("open-pattern", "pdf_open", {{"path", pattern_file.string()}}),
      optimize("pattern", 1, {{"path", (dir / "pattern-out.pdf").string()}}, 1),
      wait_for(1),
      request("open-broken", "pdf_open", {{"path", broken_file.string()}}),
      optimize("broken", 2, {{"path", (dir / "broken-out.pdf").string()}}, 2),
      wait_for(2),
  });
  const DriverJson pattern_done = final_event(run, 1);
  ASSERT_EQ(pattern_done.value("type", ""), "done") << pattern_done.dump();
  EXPECT_EQ(pattern_done["result"]["fonts"], 1) << "the codes the pattern shows are known";
  run_tool("pdftoppm -r 40 -gray " + shell_quote(pattern_file) + " " + shell_quote(dir / "p-before"));
  run_tool("pdftoppm -r 40 -gray " + shell_quote(dir / "pattern-out.pdf") + " " + shell_quote(dir / "p-after"));
  // "fonts" being 1 shows that the font was cut down; equal pixels show that the glyphs the
  // pattern needs were kept.
  EXPECT_EQ(read_file_bytes(dir / "p-before-1.pgm"), read_file_bytes(dir / "p-after-1.pgm"));

  const DriverJson broken_done = final_event(run, 2);
  ASSERT_EQ(broken_done.value("type", ""), "done") << broken_done.dump();
  // The codes used by the form cannot be determined, so any glyph might be needed and the font has
  // to remain whole, although the page's own text is readable.
  EXPECT_EQ(broken_done["result"]["fonts"], 0);
}
