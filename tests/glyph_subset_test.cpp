// Cutting TrueType programs down to the glyphs shown, keeping glyph ids:
// real fonts read back by FreeType, and small hand-made fonts for the
// damaged and unusual layouts.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdf/fonts/sfnt_tables.h"
#include "pdf/fonts/truetype_subset.h"
#include "pdf/optimize/glyphs/glyph_subset.h"
#include "support/font_files.h"

namespace {

class FreeTypeFace {
 public:
  explicit FreeTypeFace(const Bytes& data) {
    FT_Init_FreeType(&library_);
    ok_ = FT_New_Memory_Face(library_, data.data(), static_cast<FT_Long>(data.size()), 0, &face_) == 0;
  }
  ~FreeTypeFace() {
    if (ok_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool ok() const { return ok_; }
  long glyph_count() const { return face_->num_glyphs; }
  FT_UInt glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }
  int points(FT_UInt glyph) const {
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return face_->glyph->outline.n_points;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

Bytes file_bytes(const std::string& path) {
  const SharedBytes shared = font_file_bytes(path);
  return Bytes(shared->data(), shared->data() + shared->size());
}

std::vector<std::string> table_tags(const Bytes& font) {
  std::vector<std::string> tags;
  const uint16_t count = read_u16(font, 4);
  for (size_t i = 0; i < count; ++i) tags.emplace_back(font.begin() + 12 + 16 * i, font.begin() + 16 + 16 * i);
  return tags;
}

void put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v >> 16));
  put16(out, static_cast<uint16_t>(v));
}

// A font of three glyphs: 0 and 1 simple, 2 a composite of glyph 1; short
// loca; head of head_size bytes; version and extra tables as asked.
Bytes tiny_font(uint32_t version, size_t head_size, std::vector<std::string> extra_tags = {}) {
  Bytes simple = {0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 0};  // one contour, padded
  Bytes composite = {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10};
  put16(composite, 0x0001);  // words as arguments, no more components
  put16(composite, 1);       // glyph 1
  put32(composite, 0);
  Bytes glyf = simple;
  glyf.insert(glyf.end(), simple.begin(), simple.end());
  glyf.insert(glyf.end(), composite.begin(), composite.end());
  Bytes loca;
  for (uint32_t offset : {0u, 16u, 32u, 32u + static_cast<uint32_t>(composite.size())}) put16(loca, static_cast<uint16_t>(offset / 2));
  Bytes head(head_size, 0);
  Bytes maxp = {0, 0, 0x50, 0, 0, 3};
  std::vector<std::pair<std::string, Bytes>> tables = {{"glyf", glyf}, {"head", head}, {"loca", loca}, {"maxp", maxp}};
  for (const auto& tag : extra_tags) tables.push_back({tag, Bytes(8, 7)});
  Bytes out;
  put32(out, version);
  put16(out, static_cast<uint16_t>(tables.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    put32(out, 0);
    put32(out, static_cast<uint32_t>(offset));
    put32(out, static_cast<uint32_t>(data.size()));
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// The glyph ids whose long-format loca range in a subset is not empty.
std::vector<uint32_t> glyphs_with_outlines(const Bytes& font) {
  const auto tables = read_sfnt_tables(font, 0);
  const ByteView loca = *tables->find(sfnt_tag("loca"));
  std::vector<uint32_t> ids;
  for (uint32_t id = 0; (id + 2) * 4 <= loca.size(); ++id) {
    if (read_u32(loca, (id + 1) * 4) > read_u32(loca, id * 4)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

// A real font keeps its glyph count and the outlines of the glyphs asked
// for (and of glyph 0), loses the others and its layout tables, and is a
// well-formed file: sorted tables and the whole-file checksum.
TEST(GlyphSubset, RealFontsKeepGlyphIdsAndOnlyTheGlyphsShown) {
  for (const std::string& path : {kLiberationSans, kDejaVuSans}) {
    SCOPED_TRACE(path);
    const Bytes source = file_bytes(path);
    const FreeTypeFace original(source);
    ASSERT_TRUE(original.ok());
    const FT_UInt a = original.glyph(U'A');
    const FT_UInt e_acute = original.glyph(U'\u00E9');
    const auto subset = subset_font_program(source, {static_cast<uint16_t>(a), static_cast<uint16_t>(e_acute)});
    ASSERT_TRUE(subset);
    EXPECT_LT(subset->size() * 4, source.size());
    const FreeTypeFace cut(*subset);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.glyph_count(), original.glyph_count());
    EXPECT_EQ(cut.glyph(U'A'), a) << "the cmap is copied unchanged";
    EXPECT_EQ(cut.points(a), original.points(a));
    EXPECT_EQ(cut.points(e_acute), original.points(e_acute)) << "components of a composite stay";
    EXPECT_EQ(cut.points(original.glyph(U'B')), 0);
    EXPECT_EQ(cut.points(0), original.points(0));
    EXPECT_EQ(sfnt_checksum(*subset), 0xB1B0AFBAu);
    const auto tags = table_tags(*subset);
    EXPECT_TRUE(std::ranges::is_sorted(tags));
    for (const char* dropped : {"GSUB", "GPOS", "GDEF", "kern", "DSIG", "hdmx", "LTSH"}) {
      EXPECT_EQ(std::ranges::count(tags, dropped), 0) << dropped;
    }
  }
}

// Hand-made fonts: the version, the loca format, the composite walk, codes
// beyond the glyph count, duplicate layout tables, and what gives no result.
TEST(GlyphSubset, LayoutsAndRefusals) {
  const auto true_font = subset_font_program(tiny_font(0x74727565, 54), {2, 9});
  ASSERT_TRUE(true_font);
  EXPECT_EQ(read_u32(*true_font, 0), 0x00010000u);
  EXPECT_EQ(glyphs_with_outlines(*true_font), (std::vector<uint32_t>{0, 1, 2})) << "glyph 2 is built from glyph 1";
  const auto tables = read_sfnt_tables(*true_font, 0);
  EXPECT_EQ(read_u16(*tables->find(sfnt_tag("head")), 50), 1) << "loca comes out long";
  EXPECT_EQ(tables->find(sfnt_tag("loca"))->size(), 16u);

  const auto only_zero = subset_font_program(tiny_font(0x00010000, 54), {});
  ASSERT_TRUE(only_zero);
  EXPECT_EQ(glyphs_with_outlines(*only_zero), (std::vector<uint32_t>{0}));

  const auto kerned = subset_font_program(tiny_font(0x00010000, 54, {"kern", "kern", "name"}), {1});
  ASSERT_TRUE(kerned);
  EXPECT_EQ(table_tags(*kerned), (std::vector<std::string>{"glyf", "head", "loca", "maxp", "name"}));
  EXPECT_EQ(sfnt_checksum(*kerned), 0xB1B0AFBAu);

  Bytes cut_short = tiny_font(0x00010000, 54);
  cut_short.resize(cut_short.size() - 8);  // the last table runs past the end
  const struct {
    const char* name;
    Bytes program;
  } refused[] = {
      {"head of 53 bytes", tiny_font(0x00010000, 53)},
      {"CFF outlines", tiny_font(0x4F54544F, 54)},
      {"too short", Bytes{0, 1, 0}},
      {"no tables", Bytes{0, 1, 0, 0, 0, 0}},
      {"table outside the file", cut_short},
  };
  for (const auto& row : refused) EXPECT_FALSE(subset_font_program(row.program, {1})) << row.name;
}
