// Writes the documents of the render benchmark into a folder:
//   text.pdf      40 Letter pages of dense text in the standard fonts
//   columns.pdf   40 Letter pages of two columns of 8.5 pt text
//   vector.pdf    30 pages of stroked and filled paths (about 3,000 a page)
//   scanned.pdf   20 pages, each one 300 dpi grayscale JPEG of a "scan"
//   thousand.pdf  1,000 pages of short text, in a two-level page tree
//   text1000.pdf  1,000 pages of dense text like text.pdf's (text export)
// Content streams are Flate-compressed, as in most real files. The output is
// the same on every run (fixed random seed).
//
// Build: g++ -O2 -std=c++20 make_bench_pdfs.cpp -ljpeg -lz -o make_bench_pdfs
// Run:   make_bench_pdfs OUTPUT_FOLDER

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "pdf/images/jpeg_codec.h"
#include "support/fixtures.h"

namespace {

std::mt19937 rng(20240611);

int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }

std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

// Objects are numbered from 1 in the order they are added; object 1 is the
// catalog.
class PdfWriter {
 public:
  int reserve() {
    objects_.emplace_back();
    return static_cast<int>(objects_.size());
  }
  void set(int id, std::string body) { objects_[id - 1] = std::move(body); }
  int add(std::string body) {
    const int id = reserve();
    set(id, std::move(body));
    return id;
  }
  int add_stream(const std::string& dict_entries, const std::string& data, bool compress) {
    const std::string stored = compress ? deflate(data) : data;
    return add("<< " + dict_entries + (compress ? " /Filter /FlateDecode" : "") + " /Length " +
               std::to_string(stored.size()) + " >>\nstream\n" + stored + "\nendstream");
  }
  void write(const std::filesystem::path& path) const {
    write_fixture(path, pdf_from_objects(objects_));
  }

 private:
  std::vector<std::string> objects_;
};

// Builds catalog, page tree (groups of at most 100 pages) and pages from
// per-page content streams sharing one resource dictionary.
void write_document(const std::filesystem::path& path, const std::vector<std::string>& contents,
                    const std::string& resources, const std::vector<std::string>& page_resources = {}) {
  PdfWriter pdf;
  const int catalog = pdf.reserve();
  const int root = pdf.reserve();
  const int shared_resources = pdf.add(resources);
  std::vector<int> groups;
  std::vector<int> pages;
  for (size_t start = 0; start < contents.size(); start += 100) {
    const int group = pdf.reserve();
    groups.push_back(group);
    std::string kids;
    const size_t end = std::min(contents.size(), start + 100);
    for (size_t i = start; i < end; ++i) {
      const int stream = pdf.add_stream("", contents[i], true);
      const std::string own = page_resources.empty() ? std::to_string(shared_resources) + " 0 R"
                                                     : page_resources[i];
      const int page = pdf.add("<< /Type /Page /Parent " + std::to_string(group) +
                               " 0 R /MediaBox [0 0 612 792] /Resources " + own + " /Contents " +
                               std::to_string(stream) + " 0 R >>");
      kids += std::to_string(page) + " 0 R ";
    }
    pdf.set(group, "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Kids [" + kids + "] /Count " +
                       std::to_string(end - start) + " >>");
  }
  std::string group_refs;
  for (int group : groups) group_refs += std::to_string(group) + " 0 R ";
  pdf.set(root, "<< /Type /Pages /Kids [" + group_refs + "] /Count " + std::to_string(contents.size()) + " >>");
  pdf.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  pdf.write(path);
}

const std::string kFonts =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >> "
    "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
    "/F4 << /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >> >> >>";

const std::vector<std::string> kWords = {
    "the",       "of",      "render",   "page",     "document", "engine",   "quality",  "measure",
    "reader",    "and",     "to",       "in",       "between",  "figure",   "results",  "shows",
    "accurate",  "a",       "pixel",    "scale",    "within",   "tables",   "analysis", "section",
    "therefore", "is",      "data",     "values",   "method",   "which",    "however",  "system",
    "observed",  "for",     "each",     "model",    "under",    "quickly",  "together", "report",
    "approach",  "several", "standard", "describes", "while",   "evidence", "compared", "number"};

std::string words_line(size_t max_chars) {
  std::string line;
  while (true) {
    const std::string& word = kWords[uniform(0, static_cast<int>(kWords.size()) - 1)];
    if (line.size() + word.size() + 1 > max_chars) break;
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

std::string text_page(int number, int lines) {
  std::ostringstream s;
  s << "BT /F2 16 Tf 54 740 Td (Chapter " << number << ": " << words_line(40) << ") Tj ET\n";
  s << "BT /F1 10 Tf 12 TL 54 716 Td\n";
  for (int i = 0; i < lines; ++i) {
    if (i % 15 == 14) {
      s << "/F3 9 Tf (" << words_line(100) << ") Tj T* /F1 10 Tf\n";
    } else if (i % 23 == 22) {
      s << "/F4 9 Tf (" << words_line(90) << ") Tj T* /F1 10 Tf\n";
    } else {
      s << "(" << words_line(105) << ") Tj T*\n";
    }
  }
  s << "ET\n";
  return s.str();
}

// Two columns of 8.5 pt Times on 10 pt leading, as in a journal article,
// with a bold heading every 20 lines.
std::string columns_page(int number) {
  std::ostringstream s;
  s << "BT /F2 12 Tf 54 750 Td (" << number << ". " << words_line(60) << ") Tj ET\n";
  for (const int left : {54, 315}) {
    s << "BT /F1 8.5 Tf 10 TL " << left << " 730 Td\n";
    for (int i = 0; i < 67; ++i) {
      if (i % 20 == 19) {
        s << "/F2 8.5 Tf (" << words_line(50) << ") Tj T* /F1 8.5 Tf\n";
      } else {
        s << "(" << words_line(62) << ") Tj T*\n";
      }
    }
    s << "ET\n";
  }
  return s.str();
}

std::string vector_page() {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(2);
  s << "1 J 1 j\n";
  for (int i = 0; i < 1500; ++i) {  // polylines
    s << real(0, 1) << " " << real(0, 1) << " " << real(0, 1) << " RG " << real(0.2, 2.5) << " w ";
    double x = real(20, 592), y = real(20, 772);
    s << x << " " << y << " m ";
    for (int k = 0; k < 8; ++k) {
      x = std::clamp(x + real(-40, 40), 0.0, 612.0);
      y = std::clamp(y + real(-40, 40), 0.0, 792.0);
      s << x << " " << y << " l ";
    }
    s << "S\n";
  }
  for (int i = 0; i < 900; ++i) {  // filled curved shapes
    s << real(0, 1) << " " << real(0, 1) << " " << real(0, 1) << " rg ";
    const double cx = real(20, 592), cy = real(20, 772), r = real(3, 30);
    s << cx + r << " " << cy << " m ";
    for (int k = 0; k < 4; ++k) {
      s << cx + real(-r, r) << " " << cy + real(-r, r) << " " << cx + real(-r, r) << " " << cy + real(-r, r)
        << " " << cx + real(-r, r) << " " << cy + real(-r, r) << " c ";
    }
    s << "h " << (i % 3 == 0 ? "B" : "f") << "\n";
  }
  for (int i = 0; i < 600; ++i) {  // rectangles, some dashed
    s << real(0, 1) << " g " << real(0, 1) << " G " << real(20, 580) << " " << real(20, 760) << " "
      << real(2, 60) << " " << real(2, 40) << " re " << (i % 4 == 0 ? "[3 2] 0 d S [] 0 d" : "f") << "\n";
  }
  return s.str();
}

// A 300 dpi grayscale "scan" of a text page: off-white paper with noise and
// dark word-shaped blocks along lines.
std::string scanned_jpeg(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (auto& p : pixels) p = static_cast<uint8_t>(uniform(0, 19) == 0 ? uniform(225, 250) : 242);
  for (int line_top = 300; line_top + 36 < height - 300; line_top += 62) {
    int x = 250 + uniform(0, 20);
    while (x < width - 300) {
      const int word = uniform(40, 260);
      for (int y = line_top; y < line_top + 34; ++y) {
        // Glyph-like strokes: 4 dark columns, 3 light, with ragged tops.
        for (int dx = 0; dx < word && x + dx < width - 250; ++dx) {
          if (dx % 7 < 4 && (y > line_top + 8 || (dx / 7) % 3 == 0)) {
            pixels[static_cast<size_t>(y) * width + x + dx] = static_cast<uint8_t>(uniform(30, 60));
          }
        }
      }
      x += word + uniform(18, 40);
    }
  }
  auto jpeg = encode_jpeg(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), JpegInput::gray,
                          {.quality = 75});
  if (!jpeg) throw std::runtime_error("the scan does not encode: " + jpeg.error().message);
  std::string bytes(jpeg->begin(), jpeg->end());
  return bytes;
}

void write_scanned(const std::filesystem::path& path, int pages) {
  PdfWriter pdf;
  const int catalog = pdf.reserve();
  const int root = pdf.reserve();
  std::string kids;
  const int width = 2550, height = 3300;
  for (int i = 0; i < pages; ++i) {
    const int image = pdf.add_stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                         " /Height " + std::to_string(height) +
                                         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                                     scanned_jpeg(width, height), false);
    const int content = pdf.add_stream("", "q 612 0 0 792 0 0 cm /Scan Do Q\n", true);
    const int page = pdf.add("<< /Type /Page /Parent " + std::to_string(root) +
                             " 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Scan " +
                             std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  pdf.write(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_pdfs OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  std::vector<std::string> text;
  for (int i = 0; i < 40; ++i) text.push_back(text_page(i + 1, 56));
  write_document(out / "text.pdf", text, kFonts);

  std::vector<std::string> vector;
  for (int i = 0; i < 30; ++i) vector.push_back(vector_page());
  write_document(out / "vector.pdf", vector, "<< >>");

  write_scanned(out / "scanned.pdf", 20);

  std::vector<std::string> thousand;
  for (int i = 0; i < 1000; ++i) thousand.push_back(text_page(i + 1, 18));
  write_document(out / "thousand.pdf", thousand, kFonts);

  // Last, so that the documents above keep their bytes.
  std::vector<std::string> columns;
  for (int i = 0; i < 40; ++i) columns.push_back(columns_page(i + 1));
  write_document(out / "columns.pdf", columns, kFonts);

  // After the others, for the same reason: the text export benchmark's
  // 1,000 pages of the text set's density, fonts shared as in text.pdf.
  std::vector<std::string> dense;
  for (int i = 0; i < 1000; ++i) dense.push_back(text_page(i + 1, 56));
  write_document(out / "text1000.pdf", dense, kFonts);
  return 0;
}
