// System fonts: loading and vetting the candidates, splitting text into font
// runs, and measuring text.

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/font_runs.h"
#include "support/fixtures.h"
#include "support/font_files.h"

namespace fs = std::filesystem;

namespace {

struct ExpectedRun {
  std::string text;
  std::string font;  // PostScript name
  // Defaulted equality compares both text and font name, which lets EXPECT_EQ check whole vectors
  // of runs.
  bool operator==(const ExpectedRun&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ExpectedRun. Without it a failed comparison would print raw bytes.
void PrintTo(const ExpectedRun& run, std::ostream* out) { *out << "{\"" << run.text << "\", " << run.font << "}"; }

// Replaces each run's font handle by its PostScript name, so that expected runs can be written as
// plain literals.
std::vector<ExpectedRun> described(const std::vector<FontRun>& runs) {
  std::vector<ExpectedRun> out;
  for (const FontRun& run : runs) out.push_back({run.text, run.font->postscript_name});
  return out;
}

}  // namespace


TEST(SystemFonts, EveryCandidateLoadsOnceWithItsNameAndMetrics) {
  const FontCandidates& candidates = system_font_candidates();
  std::vector<std::string> names;
  for (const std::string& path : candidate_paths(candidates, FontFamily::serif)) {
    SharedFont font = load_font_file(path, 0);
    // Fatal, because the font is dereferenced just below.
    ASSERT_TRUE(font) << path << " (run scripts/setup)";
    EXPECT_EQ(load_font_file(path, 0), font) << "loaded once per process";
    EXPECT_EQ(font->path, path);
    names.push_back(font->postscript_name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LiberationSerif", "LiberationSans", "DejaVuSans", "NanumGothic",
                                             "DroidSansFallback", "Loma"}));
  // The family's own file comes before the common ones, so it is tried first for mono text.
  EXPECT_EQ(candidate_paths(candidates, FontFamily::mono).front(), *candidates.mono);
  // Sans has no file of its own: its candidates are exactly the common list.
  EXPECT_EQ(candidate_paths(candidates, FontFamily::sans), candidates.common);

  // Liberation Sans shares Arial's metrics.
  const SharedFont sans = load_font_file(kLiberationSans, 0);
  EXPECT_EQ(sans->units_per_em, 2048);
  EXPECT_EQ(sans->ascender, 1854);
  EXPECT_EQ(sans->descender, -434);
  EXPECT_EQ(sans->cap_height, 1409);
  const auto a = glyph_advance(*sans, 2048, U'A');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->glyph, 0x24);
  // The width is in thousandths of an em, rounded: 1366 / 2048 * 1000 = 666.99, hence 667.
  EXPECT_EQ(a->width, 667);
  // A character the font does not cover gives an empty result, not a substitute glyph.
  EXPECT_FALSE(glyph_advance(*sans, 2048, U'\U0001F980'));
  // Plain advances are added up, 2732 / 2048 * 10, about 13.34 points. Kerning the pair would make
  // it narrower.
  EXPECT_FLOAT_EQ(font_text_width(*sans, "AV", 10), 10.0f * (1366 + 1366) / 2048);
  // Characters without a glyph add nothing to the width.
  EXPECT_FLOAT_EQ(font_text_width(*sans, "A\U0001F980", 10), font_text_width(*sans, "A", 10));
  EXPECT_EQ(text_runs_width({}, 12), 0);
}

TEST(SystemFonts, TextSplitsIntoRunsAtScriptChanges) {
  struct Case {
    FontFamily family;
    std::string text;
    std::vector<ExpectedRun> runs;
  };
  // Joined together, the texts of a case's runs give back the input, blanks and control characters
  // included. Empty text still yields one empty run, so there is a font to work with even when
  // there is nothing to show.
  const std::vector<Case> cases = {
      {FontFamily::serif, "Hello, world", {{"Hello, world", "LiberationSerif"}}},
      {FontFamily::sans, "Hello, world", {{"Hello, world", "LiberationSans"}}},
      {FontFamily::mono, "a\tb\nc", {{"a\tb\nc", "LiberationMono"}}},
      {FontFamily::sans, "", {{"", "LiberationSans"}}},
      // Loma covers Latin and Thai, so it takes the whole line.
      {FontFamily::sans, "Hello สวัสดี", {{"Hello สวัสดี", "Loma"}}},
      // Greek is beyond Loma: Latin and Greek go to Liberation Sans, Thai to
      // Loma; the blank and comma between Thai words stay in the Thai run,
      // digits go back to the first font that has them.
      {FontFamily::sans,
       "Ωmega สวัสดี, ครับ 42",
       {{"Ωmega ", "LiberationSans"}, {"สวัสดี, ครับ ", "Loma"}, {"42", "LiberationSans"}}},
      {FontFamily::serif,
       "Hi 안녕 สวัสดี",
       {{"Hi ", "LiberationSerif"}, {"안녕 ", "NanumGothic"}, {"สวัสดี", "Loma"}}},
      {FontFamily::sans, "汉语 简单", {{"汉语 简单", "DroidSansFallback"}}},
  };
  for (const Case& c : cases) {
    auto runs = system_font_runs(c.family, c.text);
    // The message reads the error only when the result holds one, since it is evaluated on
    // failure.
    ASSERT_TRUE(runs) << c.text << ": " << runs.error().message;
    EXPECT_EQ(described(*runs), c.runs) << c.text;
  }
}

TEST(SystemFonts, UncoveredCharactersAndMissingFontsFail) {
  auto emoji = system_font_runs(FontFamily::sans, "Hi \U0001F980 there");
  ASSERT_FALSE(emoji);
  // The detail names just the uncovered character; the Latin text around it is not reported.
  EXPECT_EQ(emoji.error(), (CommandError{"FONT_MISSING_GLYPHS", "U+1F980"}));

  // Calls the splitter directly with a single font: Loma has the letter but nothing for the
  // private use character.
  auto private_use = assign_font_runs({load_font_file(kLoma, 0)}, "a\uE000");
  ASSERT_FALSE(private_use);
  EXPECT_EQ(private_use.error(), (CommandError{"FONT_MISSING_GLYPHS", "U+E000"}));

  // With no loadable file at all, the failure is about fonts and not about glyphs, whichever
  // family is asked for.
  const FontCandidates nothing_installed{"/nonexistent/serif.ttf", "/nonexistent/mono.ttf",
                                         {"/nonexistent/sans.ttf", "/nonexistent/cjk.ttf"}};
  for (FontFamily family : {FontFamily::sans, FontFamily::serif, FontFamily::mono}) {
    auto runs = system_font_runs(nothing_installed, family, "Hello");
    ASSERT_FALSE(runs);
    EXPECT_EQ(runs.error(), command_error("FONT_UNAVAILABLE"));
  }
}

TEST(SystemFonts, FontsThatMayNotBeEmbeddedAreRefused) {
  const SharedBytes sans = font_file_bytes(kLiberationSans);
  struct Case {
    uint16_t version;
    uint16_t fs_type;
    bool usable;
  };
  // The low bits are judged as a group. 0x0002 alone means restricted, but 0x000A and 0x0006 also
  // set a permissive bit and pass. In 0x0003 the lowest bit does not count, which leaves 0x0002
  // and a refusal.
  const std::vector<Case> cases = {
      {3, 0x0000, true},  {3, 0x0002, false}, {3, 0x0004, true},  {4, 0x0008, true},
      {3, 0x000A, true},  // not one exclusive value: not "restricted" either
      {1, 0x0002, false}, {1, 0x0006, true},  {2, 0x0003, false},
      {2, 0x0108, false},  // no subsetting
      {4, 0x0200, false},  // bitmap embedding only
      {1, 0x0100, true},   // those bits mean nothing before version 2
  };
  for (const Case& c : cases) {
    // The same name is used for each case with differing outcomes, so results of loading from
    // memory must not be remembered by name.
    EXPECT_EQ(load_font_data("patched", with_os2_fs_type(sans, c.version, c.fs_type), 0) != nullptr, c.usable)
        << "version " << c.version << " fsType " << c.fs_type;
  }
  // Table tags are four bytes long, so the blank after CFF belongs to the tag. Without a glyf
  // table the font is refused.
  EXPECT_FALSE(load_font_data("no outlines", with_table_renamed(sans, "glyf", "CFF "), 0));
  // The header survives in 64 bytes, but the table directory is cut short.
  EXPECT_FALSE(load_font_data("not a font", std::make_shared<ByteBuffer>(ByteBuffer::copy_of(sans->span().first(64))), 0));

  // A refused candidate is skipped, and stays refused for the process even
  // when its file changes; so does a file that was missing.
  const fs::path dir = fresh_test_dir("font-vetting");
  const fs::path restricted = dir / "restricted.ttf";
  const SharedBytes refused = with_os2_fs_type(sans, 3, 0x0002);
  write_fixture(restricted, std::string(reinterpret_cast<const char*>(refused->data()), refused->size()));
  const fs::path missing = dir / "missing.ttf";
  // The two unusable files come first, so reaching Loma shows that both were passed over.
  const FontCandidates candidates{std::nullopt, std::nullopt, {restricted.string(), missing.string(), kLoma}};
  // This call also makes the first attempt at both paths, and that is the outcome the checks below
  // rely on.
  auto runs = system_font_runs(candidates, FontFamily::sans, "Hello");
  ASSERT_TRUE(runs);
  EXPECT_EQ(described(*runs), (std::vector<ExpectedRun>{{"Hello", "Loma"}}));

  // A good font now appears at the path that failed before.
  fs::copy_file(kLiberationSans, missing);
  EXPECT_FALSE(load_font_file(missing.string(), 0));
  // The same name and bytes load from memory, so the refusal above comes from the remembered path
  // and not from the content.
  EXPECT_TRUE(load_font_data(missing.string(), font_file_bytes(missing.string()), 0));
}
