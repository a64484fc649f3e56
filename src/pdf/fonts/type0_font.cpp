/*
 * Turns a loaded system font into PDF objects and writes text operands that fit them.
 * embed_type0_font cuts the subset first, then collects character-to-glyph pairs and widths, and
 * builds the objects from the inside out, so that a dictionary can point at those it depends on.
 * The source font's glyph ids run through all of it: they are the codes in the operand, the CIDs
 * in /W and the keys of the ToUnicode map. That works because the subset does not renumber glyphs,
 * so glyph_hex_string can look ids up in the full font.
 */
#include "pdf/fonts/type0_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/unicode_text.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

// The mask keeps the result at exactly four digits, so it fits the buffer and matches the two-byte
// codes of the CMap: 0x41 gives "0041". Bits above the low 16 are dropped, which is why utf16_hex
// splits larger characters first.
std::string hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// A value in font units as thousandths of an em, rounded half away from zero.
int scaled(int value, uint16_t units_per_em) {
  // For example, 1434 units in a font of 2048 units per em give 700.195, so 700. units_per_em must
  // not be zero, since the quotient would then have no defined conversion to int.
  return static_cast<int>(std::round(static_cast<float>(value) * 1000.0f / static_cast<float>(units_per_em)));
}

QPDFObjectHandle integer(long long value) { return QPDFObjectHandle::newInteger(value); }
QPDFObjectHandle name(const std::string& text) { return QPDFObjectHandle::newName(text); }

// Characters above U+FFFF become a surrogate pair. U+1F600 leaves v = 0xF600, whose upper part
// 0x3D gives D83D and whose low ten bits 0x200 give DE00, so the result is "D83DDE00".
std::string utf16_hex(char32_t c) {
  if (c <= 0xFFFF) return hex4(c);
  const char32_t v = c - 0x10000;
  return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

// The span borrows the string's buffer, so the string has to outlive every use of the span.
std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string subset_tag(const CharacterSet& characters) {
  uint32_t hash = 0x811C9DC5;
  // The set iterates in ascending order, so the order of insertion cannot change the hash. The
  // multiplication relies on unsigned wrap-around at 32 bits.
  for (char32_t c : characters) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
  std::string tag;
  // The shift grows by four bits per letter, so neighbouring letters share hash bits. For the
  // empty set, 0x811C9DC5 mod 26 is 3, "D", and 0x811C9DC mod 26 is 8, "I".
  for (int i = 0; i < 6; ++i) tag.push_back(static_cast<char>('A' + ((hash >> (4 * i)) % 26)));
  return tag;
}

std::string to_unicode_cmap(const std::vector<std::pair<uint16_t, char32_t>>& pairs) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // 250 pairs give blocks of 100, 100 and 50; no pairs give no block at all, and the CMap stays
  // well formed.
  for (size_t start = 0; start < pairs.size(); start += 100) {
    const size_t end = std::min(pairs.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i) {
      // The glyph side has four digits to agree with the codespace range above; the character side
      // has four, or eight for a surrogate pair.
      cmap += "<" + hex4(pairs[i].first) + "> <" + utf16_hex(pairs[i].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

std::string glyph_hex_string(const LoadedFont& font, std::string_view text) {
  const FontFace face = font_face(font);
  std::string operand = "<";
  // Each decoded character yields one code, with glyph 0 standing in for a missing one, so the
  // operand has as many codes as the text has characters.
  for (char32_t c : decode_utf8(text)) operand += hex4(face.glyph_id(c).value_or(0));
  operand += ">";
  return operand;
}

Result<ObjectId> embed_type0_font(ObjectDocument& document, const LoadedFont& font, const CharacterSet& characters) {
  auto subset = subset_truetype(font.data, font.face_index, characters);
  if (!subset) return fail(subset.error());

  const FontFace face = font_face(font);
  std::vector<std::pair<uint16_t, char32_t>> mapped;  // ascending characters
  std::vector<GlyphAdvance> widths;
  for (char32_t c : characters) {
    if (auto glyph = face.glyph_id(c)) mapped.emplace_back(*glyph, c);
    if (auto advance = glyph_advance(font, static_cast<float>(font.units_per_em), c)) widths.push_back(*advance);
  }
  // Two characters can share a glyph, often space and no-break space, but /W should hold one width
  // per glyph. unique only drops equal neighbours, so the sort has to come first; being stable, it
  // keeps the entry of the lowest character.
  std::ranges::stable_sort(widths, {}, &GlyphAdvance::glyph);
  const auto repeated = std::ranges::unique(widths, {}, &GlyphAdvance::glyph);
  widths.erase(repeated.begin(), repeated.end());

  // This one name goes into /FontName and both /BaseFont entries, which have to agree. The tag and
  // plus sign are how PDF marks a font as a subset.
  const std::string base_name =
      subset_tag(characters) + "+" + (font.postscript_name.empty() ? std::string("Font") : font.postscript_name);

  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<ObjectId> {
    QPDF& qpdf = document.qpdf();
    QPDFObjectHandle file_dict = QPDFObjectHandle::newDictionary();
    // /Length1 is the length of the font file before compression, so it is taken from the subset
    // and not from the stored stream.
    file_dict.replaceKey("/Length1", integer(static_cast<long long>(subset->size())));
    QPDFObjectHandle font_file = new_stream(qpdf, *subset, file_dict);

    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", name("/FontDescriptor"));
    descriptor.replaceKey("/FontName", name("/" + base_name));
    descriptor.replaceKey("/Flags", integer(4));
    const FontBox& box = font.bounding_box;
    descriptor.replaceKey("/FontBBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                           integer(scaled(box.x_min, font.units_per_em)),
                                           integer(scaled(box.y_min, font.units_per_em)),
                                           integer(scaled(box.x_max, font.units_per_em)),
                                           integer(scaled(box.y_max, font.units_per_em))}));
    descriptor.replaceKey("/ItalicAngle", integer(0));
    descriptor.replaceKey("/Ascent", integer(scaled(font.ascender, font.units_per_em)));
    descriptor.replaceKey("/Descent", integer(scaled(font.descender, font.units_per_em)));
    descriptor.replaceKey("/CapHeight", integer(scaled(font.cap_height, font.units_per_em)));
    descriptor.replaceKey("/StemV", integer(80));
    descriptor.replaceKey("/FontFile2", font_file);
    // The variable now holds the indirect object, so the CIDFont below stores a reference and not
    // the dictionary itself. The same is done for cid_font and type0.
    descriptor = qpdf.makeIndirectObject(descriptor);

    QPDFObjectHandle w = QPDFObjectHandle::newArray();
    for (const GlyphAdvance& advance : widths) {
      // Each glyph gets its own "id [width]" group; glyph 36 with width 667 is written as 36
      // [667].
      w.appendItem(integer(advance.glyph));
      w.appendItem(QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{integer(advance.width)}));
    }
    QPDFObjectHandle system_info = QPDFObjectHandle::newDictionary();
    system_info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    system_info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    system_info.replaceKey("/Supplement", integer(0));

    QPDFObjectHandle cid_font = QPDFObjectHandle::newDictionary();
    cid_font.replaceKey("/Type", name("/Font"));
    cid_font.replaceKey("/Subtype", name("/CIDFontType2"));
    cid_font.replaceKey("/BaseFont", name("/" + base_name));
    cid_font.replaceKey("/CIDSystemInfo", system_info);
    cid_font.replaceKey("/FontDescriptor", descriptor);
    // Applies to ids absent from /W, such as the glyph 0 that glyph_hex_string writes for a
    // character the font lacks.
    cid_font.replaceKey("/DW", integer(1000));
    cid_font.replaceKey("/W", w);
    // Holds only as long as subset_truetype keeps glyph ids; a renumbering subset would need a
    // real map here.
    cid_font.replaceKey("/CIDToGIDMap", name("/Identity"));
    cid_font = qpdf.makeIndirectObject(cid_font);

    // The temporary CMap string lives until the end of this statement, so the span is valid
    // throughout the call.
    QPDFObjectHandle to_unicode = new_stream(qpdf, as_bytes(to_unicode_cmap(mapped)));

    QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
    type0.replaceKey("/Type", name("/Font"));
    type0.replaceKey("/Subtype", name("/Type0"));
    type0.replaceKey("/BaseFont", name("/" + base_name));
    type0.replaceKey("/Encoding", name("/Identity-H"));
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{cid_font}));
    type0.replaceKey("/ToUnicode", to_unicode);
    type0 = qpdf.makeIndirectObject(type0);
    const QPDFObjGen id = type0.getObjGen();
    return ObjectId{static_cast<uint32_t>(id.getObj()), static_cast<uint16_t>(id.getGen())};
  });
}
