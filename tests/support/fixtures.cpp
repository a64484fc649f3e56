/*
 * Builds PDF files as strings, and can encrypt them or write them to disk. Except for the nested
 * page tree, which goes through assemble_pdf, the builders end in pdf_from_objects, which numbers
 * object bodies by position and works out their byte offsets. References such as 2 0 R therefore
 * have to agree with the order of the bodies. make_pdf turns pages into such bodies, and
 * make_lettered_pdf and make_text_pdf just fill in pages for it.
 */
#include "support/fixtures.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "support/pdf_assembler.h"

namespace fs = std::filesystem;

std::string pdf_string_body(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string make_pdf(const std::vector<FixturePage>& pages) {
  std::vector<std::string> objects;  // object i+1
  const size_t page_count = pages.size();
  // 1: catalog, 2: pages, 3: font, then per page: page, contents.
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::ostringstream kids;
  // Page i is object 4 + 2i and its contents are object 5 + 2i. Two pages give the kids 4 and 6
  // with contents 5 and 7, which holds only while the loop below pushes the page first and its
  // stream second.
  for (size_t i = 0; i < page_count; ++i) kids << (4 + 2 * i) << " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(page_count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < page_count; ++i) {
    const FixturePage& page = pages[i];
    std::ostringstream dict;
    dict << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << page.width << " " << page.height << "]";
    if (page.crop_box) {
      const auto& c = *page.crop_box;
      dict << " /CropBox [" << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << "]";
    }
    if (page.rotate) dict << " /Rotate " << page.rotate;
    dict << " /Resources << /Font << /F1 3 0 R >> >> /Contents " << (5 + 2 * i) << " 0 R >>";
    objects.push_back(dict.str());
    std::string content;
    if (!page.text.empty()) {
      std::ostringstream stream;
      // The baseline lies 72 points under the top, at y = 720 on a page 792 high. Unlike lines,
      // text is inserted unescaped, so parentheses and backslashes in it must already be escaped.
      stream << "BT /F1 24 Tf 72 " << (page.height - 72) << " Td (" << page.text << ") Tj ET";
      content = stream.str();
    }
    if (!page.lines.empty()) {
      std::ostringstream stream;
      // TL sets the step that T* moves down. At 12 points on a page 792 high the first line sits
      // at y = 648 and the next at 630.
      stream << (content.empty() ? "" : "\n") << "BT /F1 " << page.line_font_size << " Tf "
             << 1.5f * page.line_font_size << " TL 72 " << (page.height - 144) << " Td";
      for (const std::string& line : page.lines) stream << " (" << pdf_string_body(line) << ") Tj T*";
      stream << " ET";
      content += stream.str();
    }
    if (!page.extra_content.empty()) content += (content.empty() ? "" : "\n") + page.extra_content;
    // /Length leaves out the line break before endstream. An empty page still gets a stream, of
    // length 0, so its /Contents reference resolves and the numbering stays in step.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }

  return pdf_from_objects(objects);
}

std::string pdf_from_objects(const std::vector<std::string>& objects) {
  // The bytes above 127 in the second line mark the file as binary for tools that would otherwise
  // treat it as text.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, since a cross-reference entry points at the first byte
    // of "N 0 obj".
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The count includes the free entry for object 0, so three objects give "0 4" here and /Size 4
  // in the trailer.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Entries must be exactly 20 bytes long, because readers find them by multiplication. The
    // space before the line break is part of that length.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string make_red_form_field_pdf() {
  const std::string appearance = "1 0 0 rg 0 0 100 100 re f";
  // Object 4 is field and widget in one, so it appears in both /Fields and /Annots. The page's own
  // content is empty, which leaves the appearance stream as the only source of red.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] /Contents 6 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [50 50 150 150] /P 3 0 R /F 4 "
      "/AP << /N 5 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " + std::to_string(appearance.size()) +
          " >>\nstream\n" + appearance + "\nendstream",
      "<< /Length 0 >>\nstream\n\nendstream",
  });
}

std::string make_lettered_pdf(int page_count) {
  std::vector<FixturePage> pages;
  for (int i = 0; i < page_count; ++i) {
    FixturePage page;
    // The letters wrap around after 26 pages, so page 27 is "A" again.
    page.text = std::string(1, static_cast<char>('A' + i % 26));
    pages.push_back(page);
  }
  return make_pdf(pages);
}

std::string make_nested_page_tree_pdf() {
  auto content = [](const std::string& text) { return "BT /F1 24 Tf 20 40 Td (" + text + ") Tj ET"; };
  AssembleOptions options;
  options.xref_stream = true;
  // Object numbers are written out here and may leave gaps, unlike in pdf_from_objects. The root's
  // /Count of 3 counts pages, not kids: two under node 3, plus page 10.
  return assemble_pdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>", std::nullopt, 30},
       {2, 0, "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 3 /MediaBox [0 0 400 600] /Resources 20 0 R >>",
        std::nullopt, 30},
       {3, 0, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 500] /Rotate 90 >>",
        std::nullopt, 30},
       {4, 0, "<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>", std::nullopt, 30},
       {5, 0, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 250] /Contents 7 0 R >>", std::nullopt, 30},
       {6, 0, "<< >>", content("A")},
       {7, 0, "<< >>", content("B")},
       {8, 0, "<< >>", content("C")},
       {10, 0, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>", std::nullopt, 30},
       {20, 0, "<< /Font << /F1 21 0 R >> >>"},
       {21, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
      options);
}

std::string make_text_pdf(const std::vector<std::vector<std::string>>& page_lines) {
  std::vector<FixturePage> pages;
  for (const auto& lines : page_lines) {
    FixturePage page;
    page.lines = lines;
    pages.push_back(page);
  }
  return make_pdf(pages);
}

std::string encrypt_pdf(const std::string& pdf, const std::string& user_password,
                        const std::string& owner_password, int revision, bool allow_copy) {
  // The permissions not named here keep their default of true.
  return encrypt_pdf_with_permissions(pdf, user_password, owner_password, revision,
                                      {.copy = allow_copy});
}

std::string encrypt_pdf_with_permissions(const std::string& pdf, const std::string& user_password,
                                         const std::string& owner_password, int revision,
                                         const FixturePermissions& p) {
  QPDF source;
  // qpdf reads from this memory without copying it, so pdf has to stay alive until the writer is
  // done.
  source.processMemoryFile("fixture", pdf.data(), pdf.size());
  QPDFWriter writer(source);
  writer.setOutputMemory();
  // A fixed /ID keeps that part of the file the same from run to run.
  writer.setStaticID(true);
  const char* user = user_password.c_str();
  const char* owner = owner_password.c_str();
  // print decides first: when it is false, print_high_quality has no effect.
  const qpdf_r3_print_e print = !p.print ? qpdf_r3p_none : p.print_high_quality ? qpdf_r3p_full : qpdf_r3p_low;
  switch (revision) {
    case 2:
      // Revision 2 has only four permission flags, so accessibility and print_high_quality are
      // ignored.
      writer.setR2EncryptionParametersInsecure(user, owner, p.print, p.modify, p.copy, true);
      break;
    case 3:
      // The three fixed true values allow page assembly, annotation and form filling, here and in
      // the later revisions. p.modify therefore governs only other changes to the document.
      writer.setR3EncryptionParametersInsecure(user, owner, p.accessibility, p.copy, true, true, true,
                                               p.modify, print);
      break;
    case 4:
      // The last two arguments encrypt the metadata as well and choose AES over RC4.
      writer.setR4EncryptionParametersInsecure(user, owner, p.accessibility, p.copy, true, true, true,
                                               p.modify, print, true, true);
      break;
    case 5:
      writer.setR5EncryptionParameters(user, owner, p.accessibility, p.copy, true, true, true, p.modify,
                                       print, true);
      break;
    // Any revision not listed above ends up here, not just 6.
    default:
      writer.setR6EncryptionParameters(user, owner, p.accessibility, p.copy, true, true, true, p.modify,
                                       print, true);
      break;
  }
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

fs::path write_fixture(const fs::path& path, const std::string& bytes) {
  // An output stream does not create missing folders, so they are made first.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string read_file_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

fs::path fresh_test_dir(const std::string& name) {
  fs::path dir = fs::path(QV_TEST_OUTPUT_DIR) / "work" / name;
  // Clears what an earlier run left behind. Tests that run at the same time need different names,
  // since a second call with the same name deletes the first one's files.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
