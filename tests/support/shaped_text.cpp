/*
 * Builds a PDF in memory whose lines are glyph numbers of a subset of DejaVu Sans, with a
 * ToUnicode map that decides what each glyph reads as. The characters of all pages are collected
 * first, since the subset, the widths and the map are made once and shared by every page. The
 * objects then go into one vector whose order fixes their numbers, so references are written
 * before the objects they point to exist. A font that is not installed, cannot be subset or lacks
 * a glyph throws.
 */
#include "support/shaped_text.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/truetype_subset.h"
#include "support/fixtures.h"
#include "support/font_files.h"

namespace {

// Exactly four digits, as the two-byte codes of Identity-H and UTF-16 units need; higher bits are
// masked off, so larger characters must be split first.
std::string hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string utf16_hex(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c <= 0xFFFF) {
      out += hex4(c);
    } else {
      // A surrogate pair: U+1F600 gives v = 0xF600, so D800 + 3D and DC00 + 200, written as
      // D83DDE00.
      const char32_t v = c - 0x10000;
      out += hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::string stream_object(const std::string& dict_entries, const std::string& data) {
  // Length counts the data alone; the line break before endstream is not part of it.
  return "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Font units to the thousandths of an em that PDF descriptors use: 1556 at 2048 units per em gives
// 759.8, rounded to 760.
int scaled(int value, uint16_t units_per_em) {
  return static_cast<int>(std::lround(value * 1000.0 / units_per_em));
}

}  // namespace

std::string make_shaped_text_pdf(const std::vector<ShapedPage>& pages, const std::map<char32_t, std::u32string>& reads) {
  const SharedFont font = load_font_file(kDejaVuSans, 0);
  if (!font) throw std::runtime_error("DejaVu Sans is not installed");
  CharacterSet characters;
  for (const ShapedPage& page : pages) {
    for (const std::u32string& line : page.lines) characters.insert(line.begin(), line.end());
  }
  // The codes, widths and map below use glyph numbers looked up in the whole font, and CIDToGIDMap
  // is Identity, so they must also be the glyph numbers in the subset.
  auto subset = subset_truetype(font->data, font->face_index, characters);
  if (!subset) throw std::runtime_error("DejaVu Sans cannot be subset");

  std::string widths, to_unicode_entries;
  size_t mapped = 0;
  for (char32_t c : characters) {
    const auto advance = glyph_advance(*font, static_cast<float>(font->units_per_em), c);
    if (!advance) throw std::runtime_error("DejaVu Sans has no glyph for a fixture character");
    widths += std::to_string(advance->glyph) + " [" + std::to_string(advance->width) + "] ";
    // Only the reading is replaced; the glyph and its width remain those of the drawn character.
    const auto read = reads.find(c);
    to_unicode_entries += "<" + hex4(advance->glyph) + "> <" +
                          utf16_hex(read == reads.end() ? std::u32string(1, c) : read->second) + ">\n";
    ++mapped;
  }
  const std::string to_unicode =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
      std::to_string(mapped) + " beginbfchar\n" + to_unicode_entries +
      "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

  // 1 catalog, 2 pages, 3 Type0 font, 4 CID font, 5 descriptor, 6 font
  // file, 7 ToUnicode, then per page the page, its content and a form
  // XObject (empty unless the page draws its text through it).
  std::vector<std::string> objects;
  std::string kids;
  // Page i is object 8 + 3i, its content 9 + 3i and its form 10 + 3i: the second page has 11, 12
  // and 13. Adding a shared object means shifting all three.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(8 + 3 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [4 0 R] /ToUnicode 7 0 R >>");
  objects.push_back(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R "
      "/DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity >>");
  const FontBox& box = font->bounding_box;
  const uint16_t em = font->units_per_em;
  std::ostringstream descriptor;
  descriptor << "<< /Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /Flags 4 /FontBBox ["
             << scaled(box.x_min, em) << " " << scaled(box.y_min, em) << " " << scaled(box.x_max, em) << " "
             << scaled(box.y_max, em) << "] /ItalicAngle 0 /Ascent " << scaled(font->ascender, em) << " /Descent "
             << scaled(font->descender, em) << " /CapHeight " << scaled(font->cap_height, em)
             << " /StemV 80 /FontFile2 6 0 R >>";
  objects.push_back(descriptor.str());
  const std::string file(subset->begin(), subset->end());
  objects.push_back(stream_object("/Length1 " + std::to_string(file.size()), file));
  objects.push_back(stream_object("", to_unicode));

  for (size_t i = 0; i < pages.size(); ++i) {
    const ShapedPage& page = pages[i];
    const std::string form = std::to_string(10 + 3 * i) + " 0 R";
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]";
    if (page.rotate) dict += " /Rotate " + std::to_string(page.rotate);
    dict += " /Resources << /Font << /F1 3 0 R >> /XObject << /Fm0 " + form + " >> >> /Contents " +
            std::to_string(9 + 3 * i) + " 0 R >>";
    objects.push_back(dict);
    std::ostringstream content;
    const double width = page.landscape ? 792 : 612, height = page.landscape ? 612 : 792;
    // For 90, (x, y) lands at (612 - y, x); otherwise at (y, 792 - x), which suits 270 only. The
    // displayed top left (0, 612) thus goes to (0, 0) or to (612, 792).
    if (page.landscape) content << (page.rotate == 90 ? "0 1 -1 0 612 0 cm\n" : "0 -1 1 0 0 792 cm\n");
    for (size_t l = 0; l < page.lines.size(); ++l) {
      std::string glyphs;
      int64_t line_width = 0;
      for (char32_t c : page.lines[l]) {
        const GlyphAdvance advance = *glyph_advance(*font, em, c);
        glyphs += hex4(advance.glyph);
        line_width += advance.width;
      }
      // Widths count as thousandths of the font size: 5000 at size 14 is 70 points, so on a
      // 612-point page the line starts at 470.
      const double x = page.align_right ? width - 72 - line_width * page.font_size / 1000.0 : 72;
      content << "BT /F1 " << page.font_size << " Tf " << x << " " << (height - 100 - 1.5 * page.font_size * l)
              << " Td <" << glyphs << "> Tj ET\n";
    }
    const std::string form_entries =
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>";
    // Both branches add two objects, even when the form is empty, because the numbering counts
    // three per page.
    if (page.in_form_xobject) {
      objects.push_back(stream_object("", "/Fm0 Do\n"));
      objects.push_back(stream_object(form_entries, content.str()));
    } else {
      objects.push_back(stream_object("", content.str()));
      objects.push_back(stream_object(form_entries, ""));
    }
  }
  return pdf_from_objects(objects);
}
