// Subsets of TrueType fonts that keep glyph ids, and their embedding as
// composite fonts that other readers (FreeType, poppler) accept.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/sfnt_tables.h"
#include "pdf/fonts/truetype_subset.h"
#include "pdf/fonts/type0_font.h"
#include "support/tools.h"
#include "support/fixtures.h"
#include "support/font_files.h"
#include "support/object_documents.h"

namespace fs = std::filesystem;

namespace {

// Outline point counts of glyphs as FreeType loads them (composites
// resolved), from a font file of its own.
class FreeTypeFont {
 public:
  // FT_New_Memory_Face keeps a pointer to the bytes and makes no copy, so whatever data views must
  // outlive this object. The tests declare the subset or the source font before the FreeTypeFont,
  // so it is destroyed after it.
  explicit FreeTypeFont(ByteView data) {
    FT_Init_FreeType(&library_);
    ok_ = FT_New_Memory_Face(library_, data.data(), static_cast<FT_Long>(data.size()), 0, &face_) == 0;
  }
  // The face belongs to the library and goes first; when opening failed there is no face to
  // release.
  ~FreeTypeFont() {
    if (ok_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }
  FT_UInt glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }
  // Yields -1 when the glyph cannot be loaded and 0 when it loads with an empty outline, so a
  // glyph id that was dropped can be told from one that was merely emptied. Loading without
  // scaling needs no font size to be set first.
  int points(FT_UInt glyph) const {
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return face_->glyph->outline.n_points;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

// The view does not own the bytes; the Bytes object has to stay alive and unchanged while it is in
// use.
ByteView view(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

// The glyph ids whose loca range in the subset is not empty.
std::vector<uint32_t> glyphs_with_outlines(const Bytes& subset) {
  // Neither the table list nor the loca entry is checked before it is dereferenced, so callers
  // pass a subset they have already asserted to exist.
  const auto tables = read_sfnt_tables(view(subset), 0);
  const ByteView loca = *tables->find(sfnt_tag("loca"));
  std::vector<uint32_t> ids;
  // Reads loca as 32-bit offsets, which the layout test pins through the head table. Glyph id lies
  // between entries id and id + 1, so there is one more entry than glyphs: with 12 bytes the loop
  // takes ids 0 and 1 and stops before reading past the end.
  for (uint32_t id = 0; (id + 2) * 4 <= loca.size(); ++id) {
    if (read_u32(loca, (id + 1) * 4) > read_u32(loca, id * 4)) ids.push_back(id);
  }
  return ids;
}

// The first letter sits in the highest byte: 0x68656164 gives "head".
std::string tag_text(uint32_t tag) {
  return {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
          static_cast<char>(tag)};
}

}  // namespace

TEST(TrueTypeSubset, KeepsGlyphIdsAndOnlyTheOutlinesInUse) {
  const SharedFont sans = load_font_file(kLiberationSans, 0);
  ASSERT_TRUE(sans);
  auto subset = subset_truetype(sans->data, 0, {U'A'});
  ASSERT_TRUE(subset) << subset.error().message;

  const FreeTypeFont source(sans->data->span());
  const FreeTypeFont cut(view(*subset));
  ASSERT_TRUE(cut.ok());
  // The id is written out as a literal, so a subset that renumbered its glyphs from 1 would fail
  // here.
  EXPECT_EQ(cut.glyph(U'A'), 0x24u);
  EXPECT_EQ(cut.glyph(U'B'), 0u) << "only the asked characters are mapped";
  // Glyph 0, the fallback for unmapped characters, keeps its outline although nobody asked for it.
  EXPECT_EQ(glyphs_with_outlines(*subset), (std::vector<uint32_t>{0, 0x24}));
  EXPECT_EQ(cut.points(0x24), source.points(0x24));
  // Zero rather than -1: the glyph of B still has its place in the font, with an empty outline,
  // which is what lets the later ids stay put.
  EXPECT_EQ(cut.points(source.glyph(U'B')), 0);

  // The subset is a usable font of our own loader too, with the source's
  // glyph count, so glyph ids mean the same glyphs.
  const SharedFont reloaded = load_font_data("subset", std::make_shared<ByteBuffer>(ByteBuffer::copy_of(view(*subset))), 0);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(font_face(*reloaded).glyph_count(), font_face(*sans).glyph_count());
  EXPECT_EQ(glyph_id(*reloaded, U'A'), glyph_id(*sans, U'A'));
  // Tables sized by the glyph count stay long even for one letter, so the bound is a loose quarter
  // of the source rather than an exact size.
  EXPECT_LT(subset->size(), sans->data->size() / 4);
}

TEST(TrueTypeSubset, CompositeGlyphsBringTheirComponents) {
  // DejaVu Sans builds accented letters from base letters and accents, and
  // some of those bases are composites themselves (ǻ is å plus an acute, å is a plus a ring).
  const SharedFont dejavu = load_font_file(kDejaVuSans, 0);
  ASSERT_TRUE(dejavu);
  const FreeTypeFont source(dejavu->data->span());
  for (char32_t c : std::u32string(U"éǻḗ")) {
    auto subset = subset_truetype(dejavu->data, 0, {c});
    ASSERT_TRUE(subset);
    const FreeTypeFont cut(view(*subset));
    const FT_UInt glyph = source.glyph(c);
    // Were the character missing from the font, both sides would compare glyph 0 and the point
    // counts below would agree for the wrong reason.
    ASSERT_NE(glyph, 0u);
    EXPECT_GT(source.points(glyph), 0);
    // FreeType resolves components while loading, so a component missing at any depth would lower
    // the count or make the load fail with -1.
    EXPECT_EQ(cut.points(glyph), source.points(glyph)) << "U+" << std::hex << static_cast<uint32_t>(c);
    // Glyph 0 and the composite itself account for two, so a third outline has to be a component.
    EXPECT_GT(glyphs_with_outlines(*subset).size(), 2u) << "components kept";
  }
}

TEST(TrueTypeSubset, TableLayoutAndChecksumsAreFixed) {
  const SharedFont sans = load_font_file(kLiberationSans, 0);
  auto subset = subset_truetype(sans->data, 0, {U'H', U'i'});
  ASSERT_TRUE(subset);
  const ByteView file = view(*subset);

  EXPECT_EQ(read_u32(file, 0), 0x00010000u);
  const uint16_t count = read_u16(file, 4);
  std::vector<std::string> tags;
  for (uint16_t i = 0; i < count; ++i) {
    // A 12-byte header is followed by 16-byte records holding tag, checksum, offset and length;
    // record 2 starts at byte 44.
    const size_t record = 12 + 16 * size_t{i};
    tags.push_back(tag_text(read_u32(file, record)));
    const uint32_t offset = read_u32(file, record + 8);
    const uint32_t length = read_u32(file, record + 12);
    EXPECT_EQ(offset % 4, 0u) << tags.back();
    // A copy, because the head table is altered below before its checksum is taken and the subset
    // itself must stay as it was.
    Bytes table(file.begin() + offset, file.begin() + offset + length);
    if (tags.back() == "head") {
      EXPECT_EQ(read_u16(view(table), 50), 1) << "long loca offsets";
      // The directory checksum of head is defined with this field as zero, since the field is
      // itself worked out from the sum of the finished file.
      std::fill(table.begin() + 8, table.begin() + 12, 0);  // checkSumAdjustment
    }
    if (tags.back() == "post") {
      // Version 3 of post carries no glyph names, which leaves just its 32-byte header.
      EXPECT_EQ(length, 32u);
      EXPECT_EQ(read_u32(view(table), 0), 0x00030000u);
    }
    EXPECT_EQ(read_u32(file, record + 4), sfnt_checksum(table)) << tags.back();
  }
  // Sorted by tag as big-endian numbers (upper case first); layout, kerning
  // and other tables of the source are gone.
  EXPECT_EQ(tags, (std::vector<std::string>{"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea", "hmtx",
                                            "loca", "maxp", "name", "post", "prep"}));
  // Derived from the 14 tables: the largest power of two not above 14 is 8, giving 16 x 8 = 128,
  // its exponent 3, and a remainder of 224 - 128 = 96.
  EXPECT_EQ(read_u16(file, 6), 128);  // searchRange: 16 x 8
  EXPECT_EQ(read_u16(file, 8), 3);
  EXPECT_EQ(read_u16(file, 10), 16 * 14 - 128);
  // With the adjustment in head filled in, the 32-bit sum over a whole font file comes to this
  // fixed constant, so a byte changed after that step would show up here.
  EXPECT_EQ(sfnt_checksum(file), 0xB1B0AFBAu);

  // The same characters give the same bytes.
  EXPECT_EQ(subset_truetype(sans->data, 0, {U'i', U'H'}), subset);
}

TEST(TrueTypeSubset, CharacterMapCoversBothPlanes) {
  const SharedFont dejavu = load_font_file(kDejaVuSans, 0);
  const char32_t old_italic = U'\U00010300';
  // The last character has no glyph in this font; the subset must still succeed and leave it out.
  auto subset = subset_truetype(dejavu->data, 0, {U'A', U'B', old_italic, U'\U0001F980'});
  ASSERT_TRUE(subset);
  const auto tables = read_sfnt_tables(view(*subset), 0);
  const ByteView cmap = *tables->find(sfnt_tag("cmap"));
  // Two encoding records, platform 3 with encodings 1 and 10. The 4-byte header and two 8-byte
  // records put the first subtable at 4 + 2 x 8 = 20.
  EXPECT_EQ(read_u16(cmap, 2), 2);
  EXPECT_EQ(read_u16(cmap, 4), 3);
  EXPECT_EQ(read_u16(cmap, 6), 1);
  EXPECT_EQ(read_u32(cmap, 8), 20u);
  EXPECT_EQ(read_u16(cmap, 12), 3);
  EXPECT_EQ(read_u16(cmap, 14), 10);
  // Format 4: A, B and the closing segment; the character above U+FFFF (and
  // the emoji the font lacks) are not in it.
  const ByteView format4 = cmap.subspan(20);
  EXPECT_EQ(read_u16(format4, 0), 4);
  // Format 4 takes 16 fixed bytes and 8 for each segment, so three segments need 40. The search
  // fields follow from the same three: 2 x 3 = 6, 2 x 2 = 4, exponent 1, and 6 - 4 = 2.
  EXPECT_EQ(read_u16(format4, 2), 16 + 8 * 3);
  EXPECT_EQ(read_u16(format4, 6), 6);   // segCountX2
  EXPECT_EQ(read_u16(format4, 8), 4);   // searchRange
  EXPECT_EQ(read_u16(format4, 10), 1);  // entrySelector
  EXPECT_EQ(read_u16(format4, 12), 2);  // rangeShift
  // The second subtable follows the first directly, at 20 + 40 = 60.
  EXPECT_EQ(read_u32(cmap, 16), 20u + 16 + 8 * 3);
  const ByteView format12 = cmap.subspan(read_u32(cmap, 16));
  EXPECT_EQ(read_u16(format12, 0), 12);
  EXPECT_EQ(read_u32(format12, 12), 3u) << "groups: A, B and U+10300";

  const FreeTypeFont source(dejavu->data->span());
  const FreeTypeFont cut(view(*subset));
  EXPECT_EQ(cut.glyph(old_italic), source.glyph(old_italic));
  // Guards the comparison above, which would also hold if both fonts answered 0.
  EXPECT_NE(cut.glyph(old_italic), 0u);
}

TEST(TrueTypeSubset, FontsWithoutTheNeededTablesAreInvalid) {
  const SharedBytes sans = font_file_bytes(kLiberationSans);
  // One table is hidden at a time, so each of the four is shown to be required by itself.
  for (const char* tag : {"head", "maxp", "loca", "glyf"}) {
    auto subset = subset_truetype(with_table_renamed(sans, tag, "zzzz"), 0, {U'A'});
    ASSERT_FALSE(subset) << tag;
    EXPECT_EQ(subset.error(), command_error("FONT_INVALID"));
  }
  // Forty bytes hold the header, one full table record and 12 bytes of the second, so the
  // directory breaks off in the middle of a record.
  EXPECT_FALSE(subset_truetype(std::make_shared<ByteBuffer>(ByteBuffer::copy_of(sans->span().first(40))), 0, {U'A'}));
}

TEST(Type0Font, TagsAndToUnicodeBlocks) {
  // The expected tags are literals: a change in how they are derived from the characters shows up
  // here, even for the empty set.
  EXPECT_EQ(subset_tag({}), "DIDBGL");
  EXPECT_EQ(subset_tag({U'A'}), "IQKXHQ");
  EXPECT_NE(subset_tag({U'B'}), subset_tag({U'A'}));

  std::vector<std::pair<uint16_t, char32_t>> pairs;
  // 250 pairs, glyph ids 3 to 252, are enough to overflow two blocks of 100 and leave a partly
  // filled third.
  for (uint16_t i = 0; i < 250; ++i) pairs.emplace_back(i + 3, U'a' + i);
  const std::string cmap = to_unicode_cmap(pairs);
  std::vector<std::string> blocks;
  for (size_t at = cmap.find("beginbfchar"); at != std::string::npos; at = cmap.find("beginbfchar", at + 1)) {
    // Cuts out the count that stands before the keyword on its line: for "100 beginbfchar" the
    // text from the line start up to the blank, "100".
    blocks.push_back(cmap.substr(cmap.rfind('\n', at) + 1, at - cmap.rfind('\n', at) - 2));
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"100", "100", "50"}));
  EXPECT_NE(cmap.find("\n<0003> <0061>\n"), std::string::npos);
  // Characters above U+FFFF are written as a UTF-16 pair: 0x10300 - 0x10000 = 0x300, whose high
  // ten bits are 0 (D800) and low ten bits 0x300 (DF00).
  EXPECT_NE(to_unicode_cmap({{0x10, U'\U00010300'}}).find("\n<0010> <D800DF00>\n"), std::string::npos);

  const SharedFont sans = load_font_file(kLiberationSans, 0);
  // Four hex digits per glyph; the character the font lacks becomes glyph 0 instead of being
  // skipped.
  EXPECT_EQ(glyph_hex_string(*sans, "A\U0001F980"), "<00240000>");
}

TEST(Type0Font, EmbeddedFontsReadBackInOtherReaders) {
  const SharedFont sans = load_font_file(kLiberationSans, 0);
  const SharedFont dejavu = load_font_file(kDejaVuSans, 0);
  ASSERT_TRUE(sans && dejavu);
  const std::string latin = "Hello";
  const std::string mixed = "Aé\U00010300";
  // The strings hold glyph ids of the full fonts, so the page shows the right letters just because
  // the subsets embedded below keep those ids.
  const std::string content = "BT /F1 24 Tf 72 700 Td " + glyph_hex_string(*sans, latin) + " Tj ET\n" +
                              "BT /F2 24 Tf 72 600 Td " + glyph_hex_string(*dejavu, mixed) + " Tj ET\n";
  ObjectDocument document = load_objects({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
      {4, 0, "<< >>", content},
  });
  // Each distinct character is listed once; the second l of "Hello" adds nothing.
  auto f1 = embed_type0_font(document, *sans, {U'H', U'e', U'l', U'o'});
  auto f2 = embed_type0_font(document, *dejavu, {U'A', U'é', U'\U00010300'});
  ASSERT_TRUE(f1 && f2);
  QPDF& qpdf = document.qpdf();
  QPDFObjectHandle type0 = qpdf.getObjectByID(static_cast<int>(f1->number), f1->generation);
  EXPECT_EQ(type0.getKey("/BaseFont").getName(), "/" + subset_tag({U'H', U'e', U'l', U'o'}) + "+LiberationSans");
  QPDFObjectHandle cid = type0.getKey("/DescendantFonts").getArrayItem(0);
  // Widths are keyed by glyph id: H is 43, e 72, l 79 and o 82, and as no two are neighbours each
  // gets an array of its own.
  EXPECT_EQ(cid.getKey("/W").unparse(), "[ 43 [ 722 ] 72 [ 556 ] 79 [ 222 ] 82 [ 556 ] ]");
  QPDFObjectHandle descriptor = cid.getKey("/FontDescriptor");
  EXPECT_EQ(descriptor.getKey("/Ascent").getIntValue(), 905);
  EXPECT_EQ(descriptor.getKey("/Descent").getIntValue(), -212);
  // Length1 is the length of the font program before compression. A second subset of the same
  // characters has the same bytes, so its size can serve as the expected value.
  EXPECT_EQ(descriptor.getKey("/FontFile2").getDict().getKey("/Length1").getIntValue(),
            static_cast<long long>(subset_truetype(sans->data, 0, {U'H', U'e', U'l', U'o'})->size()));

  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", type0);
  fonts.replaceKey("/F2", qpdf.getObjectByID(static_cast<int>(f2->number), f2->generation));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  // The page was loaded without resources; this binds the names F1 and F2 that its content stream
  // already uses.
  qpdf.getObjectByID(3, 0).replaceKey("/Resources", resources);
  // The document is moved away here, so qpdf and the handles taken from it are not used after this
  // line.
  auto saved = save_after_edit(std::move(document));
  ASSERT_TRUE(saved);

  const fs::path file = write_fixture(fresh_test_dir("type0-font") / "fonts.pdf", bytes_text(*saved));
  const std::string fonts_listing = run_tool("pdffonts " + file.string()).output;
  EXPECT_NE(fonts_listing.find("+LiberationSans"), std::string::npos) << fonts_listing;
  EXPECT_NE(fonts_listing.find("+DejaVuSans"), std::string::npos) << fonts_listing;
  // name, type "CID TrueType", encoding, emb, sub, uni: all yes.
  size_t embedded_subsets = 0;
  for (size_t at = fonts_listing.find("CID TrueType"); at != std::string::npos;
       at = fonts_listing.find("CID TrueType", at + 1)) {
    const std::string line = fonts_listing.substr(at, fonts_listing.find('\n', at) - at);
    if (line.find("Identity-H") != std::string::npos && line.find("yes yes yes") != std::string::npos) {
      ++embedded_subsets;
    }
  }
  EXPECT_EQ(embedded_subsets, 2u) << fonts_listing;
  const std::string text = run_tool("pdftotext -layout " + file.string() + " -").output;
  // The codes in the content are glyph ids, so finding the words again depends on the ToUnicode
  // maps.
  EXPECT_NE(text.find(latin), std::string::npos) << text;
  EXPECT_NE(text.find(mixed), std::string::npos) << text;
  EXPECT_EQ(fonts_listing.find("Error"), std::string::npos) << fonts_listing;
  EXPECT_EQ(text.find("Error"), std::string::npos) << text;
}
