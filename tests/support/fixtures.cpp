#include "support/fixtures.h"

#include <fstream>
#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace fs = std::filesystem;

std::string make_pdf(const std::vector<FixturePage>& pages) {
  std::vector<std::string> objects;  // object i+1
  const size_t page_count = pages.size();
  // 1: catalog, 2: pages, 3: font, then per page: page, contents.
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::ostringstream kids;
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
      stream << "BT /F1 24 Tf 72 " << (page.height - 72) << " Td (" << page.text << ") Tj ET";
      content = stream.str();
    }
    if (!page.content.empty()) content += (content.empty() ? "" : "\n") + page.content;
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }

  return pdf_from_objects(objects);
}

std::string pdf_from_objects(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string make_red_form_field_pdf() {
  const std::string appearance = "1 0 0 rg 0 0 100 100 re f";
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
    page.text = std::string(1, static_cast<char>('A' + i % 26));
    pages.push_back(page);
  }
  return make_pdf(pages);
}

std::string encrypt_pdf(const std::string& pdf, const std::string& user_password,
                        const std::string& owner_password, int revision, bool allow_copy) {
  QPDF source;
  source.processMemoryFile("fixture", pdf.data(), pdf.size());
  QPDFWriter writer(source);
  writer.setOutputMemory();
  writer.setStaticID(true);
  switch (revision) {
    case 3:
      writer.setR3EncryptionParametersInsecure(user_password.c_str(), owner_password.c_str(), true,
                                               allow_copy, true, true, true, true, qpdf_r3p_full);
      break;
    case 4:
      writer.setR4EncryptionParametersInsecure(user_password.c_str(), owner_password.c_str(), true,
                                               allow_copy, true, true, true, true, qpdf_r3p_full,
                                               true, true);
      break;
    default:
      writer.setR6EncryptionParameters(user_password.c_str(), owner_password.c_str(), true, allow_copy,
                                       true, true, true, true, qpdf_r3p_full, true);
      break;
  }
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

fs::path write_fixture(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

fs::path fresh_test_dir(const std::string& name) {
  fs::path dir = fs::path(QV_TEST_OUTPUT_DIR) / "work" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
