// The rules that rebuild a page's reading flow from its characters, on
// synthetic page contents: lines and blanks, paragraphs (hyphens, CJK,
// sentence ends, sizes, weight), centring, pictures in reading order, font
// family names, heading levels and the body size.

#include <gtest/gtest.h>

#include <array>

#include "lib/unicode_text.h"
#include "pdf/convert/layout/build_page_layout.h"
#include "pdf/convert/layout/font_names.h"
#include "pdf/convert/layout/layout_rules.h"
#include "pdf/engine/pdfium_types.h"
#include "pdf/images/bitmap_rgba.h"
#include "pdf/ocr/word_layout.h"

namespace {

// Most tests here build a PageContent in memory with the helpers below, pass it to
// build_page_layout and compare the resulting items, so neither a PDF nor a renderer takes part.
// page_of places left-to-right text, right_to_left_page places Hebrew, and turned_page turns a
// finished page. block_texts then flattens a layout into plain strings, which keeps the expected
// values readable. The tests at the end call the font name, heading, body size and bitmap
// functions directly. No state passes from one test to another.
constexpr float kPageWidth = 612;

// Characters laid out left to right from (x, y): each size/2 wide and size
// high. A blank in text is a space glyph with a box; '\x01' stands for a
// generated blank (a zero box) and '\n' for a generated line end.
struct GlyphRun {
  std::string text;
  float x = 72;
  // The top of the glyph boxes, growing down the page: a run at 114 is the line below a run at
  // 100, and at 12 pt that leaves 2 points between them.
  float y = 100;
  float size = 12;
  bool bold = false;
  bool italic = false;
  // An index into the page's font list. The default list of page_of has one entry, so another
  // index needs a list passed by the test.
  uint16_t font = 0;
};

// Glyphs are appended run by run, in the order given, and nothing marks where one run stops.
// Whether two runs share a word, a line or a paragraph is therefore left to the layout, which has
// to find it from the boxes. With no runs the result is an empty page of 612 x 792 points.
PageContent page_of(const std::vector<GlyphRun>& runs, std::vector<std::string> fonts = {"Helvetica"}) {
  PageContent page;
  page.width = kPageWidth;
  page.height = 792;
  page.fonts = std::move(fonts);
  for (const GlyphRun& run : runs) {
    float x = run.x;
    for (char32_t c : decode_utf8(run.text)) {
      LayoutGlyph glyph{.ch = c, .rect = {}, .size = run.size, .font = run.font, .bold = run.bold, .italic = run.italic};
      if (c == U'\x01') {
        glyph.ch = U' ';
      } else if (c != U'\n') {
        glyph.rect = Rect{x, run.y, run.size / 2, run.size};
      }
      // The position moves on for generated blanks and line ends too, although they get no box. In
      // "first\nsecond" the first word ends at 102 and the second starts at 108, on the same y, so
      // it is the line end that parts them and not the distance.
      x += run.size / 2;
      page.glyphs.push_back(glyph);
    }
  }
  return page;
}

// Spans are joined with nothing between them, so a blank shows up in the result just where the
// layout itself put one into a span.
std::string block_text(const TextBlock& block) {
  std::string text;
  for (const TextSpan& span : block.spans) text += span.text;
  return text;
}

// Pictures become a fixed marker, so one comparison checks the texts and the place of the pictures
// among them. The marker does not tell which picture it is; tests that care look at the rect as
// well.
std::vector<std::string> block_texts(const PageLayout& layout) {
  std::vector<std::string> texts;
  for (const LayoutItem& item : layout.items) {
    if (const auto* block = std::get_if<TextBlock>(&item)) texts.push_back(block_text(*block));
    else texts.push_back("[picture]");
  }
  return texts;
}

// A wrong index or a picture at that index throws (at and std::get both check), so the test fails
// there instead of reading a wrong item.
const TextBlock& block_at(const PageLayout& layout, size_t index) { return std::get<TextBlock>(layout.items.at(index)); }

// A line of n characters is n x 6 points wide at 12 pt: 50 characters make
// a full line of 300 points.
const std::string kFull = "Lorem ipsum dolor sit amet consectetur adipiscing";

}  // namespace

TEST(LayoutRules, LinesAndParagraphsFromCharacters) {
  struct Case {
    const char* name;
    std::vector<GlyphRun> runs;
    // The expected text of each block in order. Two lines that stay in one paragraph give one
    // string here; a split gives two.
    std::vector<std::string> blocks;
  };
  // At 12 pt "two" covers 72 to 90, so the next word at 94 leaves a gap of 4 and gets a blank,
  // while at 92 the gap of 2 joins. "left" ends at 96 and "right" starts at 132, a gap of 36 or
  // three times the height. "low" spans 100 to 112 and "high" 93.9 to 105.9: they share 5.9
  // points, just under half of 12. Cases about a short line start with kFull, because a line is
  // short in relation to its paragraph: "ends here." is 60 points wide against 294.
  const std::vector<Case> cases = {
      {"several blanks give one", {{"two   words"}}, {"two words"}},
      {"a gap without a blank gives one", {{"two", 72}, {"words", 72 + 18 + 4}}, {"two words"}},
      {"a narrow gap joins", {{"two", 72}, {"words", 72 + 18 + 2}}, {"twowords"}},
      {"a generated blank gives one", {{"two\x01words"}}, {"two words"}},
      {"trailing blanks go", {{"end   "}}, {"end"}},
      {"a generated line end ends the line", {{"first\nsecond"}}, {"first", "second"}},
      {"three line heights to the right start a new line", {{"left", 72}, {"right", 72 + 24 + 36}}, {"left", "right"}},
      {"less than half an overlap starts a new line", {{"low", 72, 100}, {"high", 96, 93.9f}}, {"low", "high"}},
      {"a hyphen before a lower-case letter joins the word",
       {{kFull, 72, 100}, {"exam-", 72, 114}, {"ple follows", 72, 128}},
       {kFull + " example follows"}},
      {"a hyphen before a capital stays, without a blank", {{"New-", 72, 100}, {"York", 72, 114}}, {"New-York"}},
      // PDFium gives a hyphen that breaks a word at a line end as U+0002.
      {"a marked line-end hyphen before a lower-case letter joins the word",
       {{kFull, 72, 100}, {"the com\x02", 72, 114}, {"piler runs", 72, 128}},
       {kFull + " the compiler runs"}},
      {"a marked line-end hyphen of the word itself stays",
       {{"a Just-in\x02", 72, 100}, {"Time build", 72, 114}},
       {"a Just-in-Time build"}},
      {"a marked line-end hyphen in a word in capitals joins the word",
       {{"NO COPY\x02", 72, 100}, {"RIGHT HOLDER", 72, 114}},
       {"NO COPYRIGHT HOLDER"}},
      {"a soft hyphen before a lower-case letter joins the word",
       {{"discov\u00AD", 72, 100}, {"ered late", 72, 114}},
       {"discovered late"}},
      {"a hyphen between figures stays without a blank", {{"pages 12-", 72, 100}, {"15 hold it", 72, 114}}, {"pages 12-15 hold it"}},
      {"a dash after a blank keeps its blank", {{"wait -", 72, 100}, {"Then go", 72, 114}}, {"wait - Then go"}},
      {"CJK lines join without a blank", {{"中文字", 72, 100}, {"文本", 72, 114}}, {"中文字文本"}},
      {"a Latin line after a CJK line gets a blank", {{"中文字", 72, 100}, {"latin", 72, 114}}, {"中文字 latin"}},
      {"a short last line ending a sentence closes the paragraph",
       {{kFull, 72, 100}, {"ends here.", 72, 114}, {"next one", 72, 128}},
       {kFull + " ends here.", "next one"}},
      {"a full line ending a sentence does not close it",
       {{kFull + ".", 72, 100}, {"goes on", 72, 114}},
       {kFull + ". goes on"}},
      {"a closing quote ends a sentence too",
       {{kFull, 72, 100}, {"he said.\u201D", 72, 114}, {"next one", 72, 128}},
       {kFull + " he said.\u201D", "next one"}},
      {"a wide gap below splits", {{"above", 72, 100}, {"below", 72, 122}}, {"above", "below"}},
      {"a different size splits", {{"small", 72, 100, 12}, {"large", 72, 114, 16}}, {"small", "large"}},
      {"a far indent splits", {{"left", 72, 100}, {"indented", 72 + 40, 114}}, {"left", "indented"}},
      {"a bold line above regular lines is a paragraph of its own",
       {{"Heading", 72, 100, 12, true}, {"body line one", 72, 114}, {"body line two", 72, 128}},
       {"Heading", "body line one body line two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the trace above
    // names the one that failed.
    EXPECT_EQ(block_texts(build_page_layout(page_of(c.runs))), c.blocks);
  }
}

namespace {

// Right-to-left lines as PDFium gives them: characters in reading order,
// running leftwards from the line's right end, 6 points wide at 12 pt, with
// generated blanks (no box) between words.
PageContent right_to_left_page(const std::vector<std::pair<std::u32string, float>>& lines) {
  // An empty run list gives the usual page size and font list; the glyphs are then added by hand,
  // since page_of can only run to the right.
  PageContent page = page_of({});
  float y = 100;
  for (const auto& [text, right] : lines) {
    float x = right;
    for (char32_t c : text) {
      LayoutGlyph glyph{.ch = c, .rect = {}, .size = 12};
      if (c != U' ') {
        // The step comes before the box because x is the right edge of the coming character and a
        // Rect starts at its left edge: with a right end of 540 the first letter covers 534 to
        // 540. A blank does not move x, so the words on both sides of it touch and the blank glyph
        // alone keeps them apart.
        x -= 6;
        glyph.rect = Rect{x, y, 6, 12};
      }
      page.glyphs.push_back(glyph);
    }
    y += 14;
  }
  return page;
}

// Two Hebrew words, repeated.
std::u32string hebrew(int pairs, std::u32string_view end = U"") {
  // A pair is eight letters and one blank between the words, and further pairs are set off by a
  // blank. The end is added without one, so a full stop sticks to the last word.
  std::u32string text;
  for (int i = 0; i < pairs; ++i) text += std::u32string(i ? U" " : U"") + U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
  return text + std::u32string(end);
}

}  // namespace

TEST(LayoutRules, RightToLeftLinesAreWholeAndAlignOnTheirRightEnd) {
  struct Case {
    const char* name;
    // Each line's text in reading order, with the x of its right end.
    std::vector<std::pair<std::u32string, float>> lines;
    std::vector<std::u32string> blocks;
  };
  // Without the blanks, full has 32 letters and reaches from 540 down to 348, and short_end has 9
  // characters and reaches down to 486. The left edges thus differ by 138 points inside one
  // paragraph, far more than the 40 that split left-to-right lines, so the right ends must be what
  // is compared. The second case moves that end by 60 points and does split.
  const std::u32string full = hebrew(4), short_end = hebrew(1, U".");
  const std::vector<Case> cases = {
      {"a ragged-left paragraph", {{full, 540}, {full, 540}, {short_end, 540}},
       {full + U" " + full + U" " + short_end}},
      {"a line ending far from the right end starts a paragraph", {{full, 540}, {full, 480}}, {full, full}},
      {"after a short line ending a sentence", {{full, 540}, {short_end, 540}, {full, 540}},
       {full + U" " + short_end, full}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> blocks;
    // Layout text is UTF-8, so the expected text is encoded the same way. It stays in reading
    // order and is not reversed.
    for (const std::u32string& block : c.blocks) blocks.push_back(encode_utf8(block));
    EXPECT_EQ(block_texts(build_page_layout(right_to_left_page(c.lines))), blocks);
  }
}

TEST(LayoutRules, LettersOfOneGlyphStayInTheirWord) {
  // "office flow" set with an ffi and an fl ligature: the letters of each
  // share its box, PDFium's way of giving a glyph several characters.
  PageContent page = page_of({});
  // The second f starts at 78 although the box before it ends at 92. Such a step back must count
  // neither as a gap nor as a new line. The ffi box ends at 92 where the c starts, and the fl box
  // ends at 119 where the o starts, so the one blank in the result comes from the blank glyph
  // between 104 and 110.
  const std::vector<std::pair<char32_t, Rect>> glyphs = {
      {U'o', {72, 100, 6, 12}},  {U'f', {78, 100, 14, 12}}, {U'f', {78, 100, 14, 12}}, {U'i', {78, 100, 14, 12}},
      {U'c', {92, 100, 6, 12}},  {U'e', {98, 100, 6, 12}},  {U' ', {}},                 {U'f', {110, 100, 9, 12}},
      {U'l', {110, 100, 9, 12}}, {U'o', {119, 100, 6, 12}}, {U'w', {125, 100, 6, 12}}};
  for (const auto& [c, box] : glyphs) page.glyphs.push_back({.ch = c, .rect = box, .size = 12});
  EXPECT_EQ(block_texts(build_page_layout(page)), (std::vector<std::string>{"office flow"}));
}

namespace {

// The page as displayed when turned by turn quarter turns clockwise: every
// box and picture moves with it and every baseline turns.
PageContent turned_page(PageContent page, BaselineTurn turn) {
  const float w = page.width, h = page.height;
  // Maps a box on the upright page to its place on the turned one. The box {72, 100, 6, 12} on a
  // page of 612 x 792 becomes {680, 72, 12, 6} after one turn, {534, 680, 6, 12} after two and
  // {100, 534, 12, 6} after three.
  const auto move = [&](const Rect& r) -> Rect {
    switch (turn) {
      case 1:
        return {h - r.y - r.h, r.x, r.h, r.w};
      case 2:
        return {w - r.x - r.w, h - r.y - r.h, r.w, r.h};
      case 3:
        return {r.y, w - r.x - r.w, r.h, r.w};
      default:
        return r;
    }
  };
  for (LayoutGlyph& glyph : page.glyphs) {
    // Generated blanks and line ends have an empty box. Moving it would give them a position they
    // do not have on a real page, so they keep the empty box and take just the turn.
    if (glyph.rect.w > 0) glyph.rect = move(glyph.rect);
    glyph.turn = turn;
  }
  for (ExtractedImage& image : page.images) image.rect = move(image.rect);
  // An odd number of quarter turns lays the page on its side. The boxes were moved with w and h,
  // copied before this swap.
  if (turn % 2) std::swap(page.width, page.height);
  return page;
}

}  // namespace

TEST(LayoutRules, ATurnedPageGivesTheLayoutOfTheUprightPage) {
  // The heading has 16 characters of 12 points each, so it covers 210 to 402 and leaves 210 on
  // both sides: a centred block. The picture added below at y 200 falls between the paragraph and
  // the last line, so the turned pages have to bring back centring and picture order too.
  PageContent upright = page_of({{"Centred heading!", 210, 60, 24},
                                 {kFull, 72, 100},
                                 {"second line of it.", 72, 114},
                                 {"A paragraph below the picture", 72, 300}});
  upright.images = {ExtractedImage{.png = nullptr, .rect = {72, 200, 120, 60}, .width = 1, .height = 1}};
  const PageLayout expected = build_page_layout(upright);
  // The upright result is pinned first. Otherwise the comparisons below would also pass if the
  // upright and the turned layouts were wrong in the same way.
  ASSERT_EQ(block_texts(expected), (std::vector<std::string>{"Centred heading!", kFull + " second line of it.",
                                                              "[picture]", "A paragraph below the picture"}));
  for (const BaselineTurn turn : std::array<BaselineTurn, 3>{1, 2, 3}) {
    SCOPED_TRACE(int{turn});
    const PageLayout layout = build_page_layout(turned_page(upright, turn));
    EXPECT_EQ(block_texts(layout), block_texts(expected));
    // The layout reports the upright size, even for turns 1 and 3, where the page passed in has
    // width and height swapped.
    EXPECT_EQ(layout.width, expected.width);
    EXPECT_EQ(layout.height, expected.height);
    // This has to stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(layout.items.size(), expected.items.size());
    for (size_t i = 0; i < layout.items.size(); ++i) {
      if (const auto* picture = std::get_if<PagePicture>(&layout.items[i])) {
        const Rect& want = std::get<PagePicture>(expected.items[i]).rect;
        // Positions go through subtractions from the page size on the way there and back, which
        // can cost a little float precision. Width and height are at most swapped, so they are
        // compared exactly.
        EXPECT_NEAR(picture->rect.x, want.x, 0.01);
        EXPECT_NEAR(picture->rect.y, want.y, 0.01);
        EXPECT_EQ(picture->rect.w, want.w);
        EXPECT_EQ(picture->rect.h, want.h);
        continue;
      }
      const TextBlock& block = block_at(layout, i);
      const TextBlock& want = block_at(expected, i);
      EXPECT_EQ(block.spans, want.spans);
      EXPECT_EQ(block.centred, want.centred);
      EXPECT_EQ(block.line_count, want.line_count);
      EXPECT_EQ(block.size, want.size);
      EXPECT_NEAR(block.bbox.x, want.bbox.x, 0.01);
      EXPECT_NEAR(block.bbox.y, want.bbox.y, 0.01);
    }
  }
}

TEST(LayoutRules, RunsKeepTheirStyleAndBlanksJoinTheRunBefore) {
  // The runs touch: "plain " fills 72 to 108 and "bold " 108 to 138, where "italic" starts. The
  // blanks in the result are therefore the ones typed at the end of each run, and they keep that
  // run's style. The third run uses font 1, whose name is empty.
  const PageLayout layout = build_page_layout(page_of(
      {{"plain ", 72}, {"bold ", 72 + 36, 100, 12, true}, {"italic", 72 + 66, 100, 12, false, true, 1}},
      {"ABCDEF+TimesNewRomanPSMT", ""}));
  ASSERT_EQ(layout.items.size(), 1u);
  const TextBlock& block = block_at(layout, 0);
  ASSERT_EQ(block.spans.size(), 3u);
  EXPECT_EQ(block.spans[0], (TextSpan{"plain ", "Times New Roman", 12, false, false}));
  EXPECT_EQ(block.spans[1], (TextSpan{"bold ", "Times New Roman", 12, true, false}));
  // An empty family name gives no font.
  EXPECT_EQ(block.spans[2], (TextSpan{"italic", std::nullopt, 12, false, true}));

  // Sizes round to the nearest half point; a glyph without a size takes its
  // box height.
  PageContent sized = page_of({{"ab", 72, 100, 11.3f}});
  // The first letter's 11.3 rounds to 11.5. The second one falls back to its box height, also
  // 11.3, and so lands on the same size; that is why one span is expected and not two.
  sized.glyphs[1].size = 0;
  const PageLayout rounded = build_page_layout(sized);
  ASSERT_EQ(block_at(rounded, 0).spans.size(), 1u);
  EXPECT_EQ(block_at(rounded, 0).spans[0], (TextSpan{"ab", "Helvetica", 11.5f, false, false}));

  // A control character is skipped (its place reads as a gap), and an
  // unknown font index gives no font. (U+0002 is PDFium's line-end hyphen
  // mark, drawn as a hyphen.)
  PageContent controls = page_of({{"a\x03" "b", 72}});
  // The font list holds a single name, so 7 points past its end. The skipped character took up 78
  // to 84, and this gap of 6 points between a and b is read as a blank.
  controls.glyphs[0].font = 7;
  const PageLayout skipped = build_page_layout(controls);
  EXPECT_EQ(block_text(block_at(skipped, 0)), "a b");
  EXPECT_FALSE(block_at(skipped, 0).spans[0].font.has_value());
}

TEST(LayoutRules, CentredBlocks) {
  struct Case {
    const char* name;
    // The left edge of the line. At 258 the 96-point heading leaves 258 on both sides. A shift of
    // 2 % of the width is 12.24 points and still counts as centred, one of 4 % is 24.48 and does
    // not.
    float x;
    // The 69 letters starting at 100 end at 514 and leave 98 on the right. That is almost the
    // middle of the page, but both margins are below 18 % of 612, about 110 points, so the line is
    // not centred. The full-width line covers 72 to 564.
    std::string text;
    bool centred;
  };
  // 100-point lines at 12 pt hold 16.67 characters: "Centred heading!" is
  // 16 characters, 96 points wide.
  const std::vector<Case> cases = {
      {"equal margins beyond 18 % of the width", 258, "Centred heading!", true},
      {"a little off the middle", 258 + 0.02f * kPageWidth, "Centred heading!", true},
      {"too far off the middle", 258 + 0.04f * kPageWidth, "Centred heading!", false},
      {"a full-width line", 72, kFull + " sed do eiusmod tempor incididunt", false},
      {"a line starting near the left edge", 100, std::string(69, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout layout = build_page_layout(page_of({{c.text, c.x}}));
    ASSERT_EQ(layout.items.size(), 1u);
    EXPECT_EQ(block_at(layout, 0).centred, c.centred);
  }
}

TEST(LayoutRules, PicturesComeBeforeTheFirstBlockTheyStartAbove) {
  PageContent page = page_of({{"first", 72, 100}, {"second", 72, 400}});
  auto picture = [](float y) { return ExtractedImage{.png = nullptr, .rect = {72, y, 50, 50}, .width = 1, .height = 1}; };
  // The pictures are handed over from bottom to top, so the result shows that they are sorted by
  // position. The one at 100 starts level with "first" and still comes before it; the one at 700
  // has no block below it and goes last.
  page.images = {picture(700), picture(300), picture(100), picture(50)};
  const PageLayout layout = build_page_layout(page);
  EXPECT_EQ(block_texts(layout),
            (std::vector<std::string>{"[picture]", "[picture]", "first", "[picture]", "second", "[picture]"}));
  EXPECT_EQ(std::get<PagePicture>(layout.items[0]).rect.y, 50);
  EXPECT_EQ(std::get<PagePicture>(layout.items[1]).rect.y, 100);
  EXPECT_EQ(std::get<PagePicture>(layout.items[5]).rect.y, 700);

  const PageLayout empty = build_page_layout(page_of({}));
  EXPECT_TRUE(empty.items.empty());
}

TEST(LayoutRules, FontFamilyNames) {
  // A tag is cut when it is six capitals and a plus; five, seven or lower-case letters stay. What
  // follows a hyphen or comma is cut as style. MT endings go before a PS ending and are not looked
  // for again: FooPSMTMT loses both MT and then PS, while FooMTPS loses PS and keeps MT. Last, a
  // blank goes between a lower-case letter and a capital.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABCDEF+ArialMT", "Arial"},
      {"Helvetica-Bold", "Helvetica"},
      {"TimesNewRomanPSMT", "Times New Roman"},
      {"ABCDEF+TimesNewRomanPS-BoldMT", "Times New Roman"},
      {"Arial,BoldItalic", "Arial"},
      {"ABCDE+Foo", "ABCDE+Foo"},
      {"ABCDEFG+Foo", "ABCDEFG+Foo"},
      {"abcdef+Foo", "abcdef+Foo"},
      {"FooPSMTMT", "Foo"},
      {"FooMTPS", "Foo MT"},
      {"CourierNew", "Courier New"},
      {"", ""},
  };
  for (const auto& [name, family] : cases) EXPECT_EQ(font_family_name(name), family) << name;

  EXPECT_TRUE(font_name_says_bold("Helvetica-Bold"));
  // The style word is found in any letter case, and Black and Heavy count as bold just like Bold.
  EXPECT_TRUE(font_name_says_bold("ABCDEF+Arial-BLACK"));
  EXPECT_TRUE(font_name_says_bold("SourceSans-Heavy"));
  EXPECT_FALSE(font_name_says_bold("Helvetica"));
  EXPECT_TRUE(font_name_says_italic("Helvetica-Oblique"));
  EXPECT_TRUE(font_name_says_italic("Times-Italic"));
  EXPECT_FALSE(font_name_says_italic("Times-Roman"));
}

TEST(LayoutRules, HeadingLevelsAndBodySize) {
  // The size goes into both the span and the block, as for a block in one size. The defaults give
  // a short one-line title, so each case changes just what it is about.
  auto block = [](float size, std::string text = "Title", uint64_t lines = 1) {
    return TextBlock{.spans = {TextSpan{.text = std::move(text), .size = size}}, .bbox = {}, .line_count = lines,
                     .size = size, .centred = false};
  };
  struct Case {
    TextBlock block;
    std::optional<int> level;
  };
  // Against a body size of 11 the steps lie at about 1.75, 1.35 and 1.15 times the body, which is
  // 19.25, 14.85 and 12.65; the sizes come in pairs around them. Whatever its size, a block is no
  // heading with more than 200 characters, more than three lines or no text.
  const std::vector<Case> cases = {
      {block(19.25f), 1},
      {block(19.2f), 2},
      {block(14.9f), 2},
      {block(14.8f), 3},
      {block(12.7f), 3},
      {block(12.6f), std::nullopt},
      {block(30, std::string(200, 'x')), 1},
      {block(30, std::string(201, 'x')), std::nullopt},
      {block(30, "Title", 3), 1},
      {block(30, "Title", 4), std::nullopt},
      {block(30, ""), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heading_level(c.block, 11), c.level) << c.block.size << " " << block_text(c.block);
  }
  // The body size counts as at least 1.
  EXPECT_EQ(heading_level(block(1.2f), 0.5f), 3);

  // With no pages, or with pages without text, there is nothing to count and 11 is the fallback.
  EXPECT_EQ(body_font_size({}), 11);
  EXPECT_EQ(body_font_size({PageLayout{}}), 11);
  PageLayout page;
  // Blanks are left out of the count. With them the line of single letters would have 17
  // characters against 14 for the body text, and 12 would win instead of 10.
  page.items = {block(20, "Big Title"), block(10, "body text here"), block(12, "a b c d e f g h i")};
  // 12 characters at 10 against 9 at 12 and 8 at 20.
  EXPECT_EQ(body_font_size({page}), 10);
  // A tie goes to the later size.
  page.items.push_back(block(12, "xyz"));
  // The added text brings size 12 from 9 to 12 characters, level with size 10.
  EXPECT_EQ(body_font_size({page}), 12);
  PageLayout zero;
  zero.items = {block(0, "text without size")};
  // Text of size 0 has no say: its 15 characters would otherwise make 0 the body size.
  EXPECT_EQ(body_font_size({zero}), 11);

  EXPECT_TRUE(is_cjk(U'中'));
  EXPECT_TRUE(is_cjk(U'。'));
  EXPECT_TRUE(is_cjk(U'カ'));
  EXPECT_TRUE(is_cjk(U'！'));
  // Hangul is left out because Korean puts blanks between words, so its lines need the blank that
  // Chinese and Japanese lines go without.
  EXPECT_FALSE(is_cjk(U'한'));
  EXPECT_FALSE(is_cjk(U'a'));
}

TEST(LayoutRules, BitmapPixelsBecomeRgba) {
  // Two pixels per row, rows padded to 8 bytes.
  const std::vector<uint8_t> grey = {10, 20, 0, 0, 0, 0, 0, 0, 30, 40, 0, 0, 0, 0, 0, 0};
  // The second row starts at byte 8, not at byte 2, so the stride and not the width leads from row
  // to row. Grey is copied into red, green and blue, with full alpha.
  EXPECT_EQ(bitmap_to_rgba(kFpdfBitmapFormatGray, 2, 2, 8, grey),
            (Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}));
  const std::vector<uint8_t> bgr = {1, 2, 3, 4, 5, 6, 0, 0};
  EXPECT_EQ(bitmap_to_rgba(kFpdfBitmapFormatBgr, 2, 1, 8, bgr), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
  const std::vector<uint8_t> bgrx = {1, 2, 3, 9};
  // The same four bytes are read twice: in this format the fourth byte is filler and alpha becomes
  // 255, in the next it is the alpha and stays 9.
  EXPECT_EQ(bitmap_to_rgba(kFpdfBitmapFormatBgrx, 1, 1, 4, bgrx), (Bytes{3, 2, 1, 255}));
  EXPECT_EQ(bitmap_to_rgba(kFpdfBitmapFormatBgra, 1, 1, 4, bgrx), (Bytes{3, 2, 1, 9}));
  EXPECT_FALSE(bitmap_to_rgba(0, 1, 1, 4, bgrx));
  // Two pixels need 8 bytes and the row has 4. In the next check the row is wide enough, but two
  // rows need 8 bytes and the data holds 4. Both give no result instead of reading past the end.
  EXPECT_FALSE(bitmap_to_rgba(kFpdfBitmapFormatBgra, 2, 1, 4, bgrx));
  EXPECT_FALSE(bitmap_to_rgba(kFpdfBitmapFormatBgra, 1, 2, 4, bgrx));
}

TEST(LayoutRules, EachJoinLooksAtTheLineBeforeIt) {
  // The third line's join reads the second line's text: its hyphen goes,
  // and its sentence end (a short line) closes the paragraph before the
  // fourth.
  const PageLayout layout = build_page_layout(page_of({{kFull, 72, 100},
                                                       {"a hyphen-", 72, 114},
                                                       {"ated end.", 72, 128},
                                                       {"new paragraph", 72, 142}}));
  EXPECT_EQ(block_texts(layout), (std::vector<std::string>{kFull + " a hyphenated end.", "new paragraph"}));
  // The count is of lines on the page, so joining a hyphenated word across two of them does not
  // lower it.
  EXPECT_EQ(block_at(layout, 0).line_count, 3u);
}
