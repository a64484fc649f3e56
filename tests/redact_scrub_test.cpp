// The content scrubber on small pages: glyphs, paths, inline images and
// XObjects under marks, and everything else left as it was.

#include <gtest/gtest.h>

#include "pdf/redact/scrub/content_scrubber.h"
#include "pdf/redact/scrub/scrub_page.h"
#include "support/fixtures.h"
#include "support/redaction_fixtures.h"

namespace {

// F1: widths A 500, B 600, C 700 (codes 65..67), space 250.
const std::string kWidthFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 67 /Widths [250 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 600 700] >>";
const std::string kFontResources = "<< /Font << /F1 5 0 R >> >>";
// B of "ABC" drawn at 100 100 in size 10 spans x 105..111.
const MarkRect kMarkOnB{106, 95, 110, 110};

std::string scrubbed_content(const std::string& content, const std::vector<MarkRect>& marks,
                             ScrubOptions options = {}, RedactStats* stats = nullptr) {
  const ScrubRun run = scrub_pdf(one_page_pdf(content, kFontResources, {kWidthFont}), {{0, marks}}, options);
  EXPECT_TRUE(run.unusable.empty());
  if (stats) *stats = run.stats;
  return page_content(run.saved, 0);
}

TEST(ContentScrubber, CutsGlyphsAndKeepsTheAdvance) {
  const struct {
    const char* show;
    const char* expected;
  } cases[] = {
      {"(ABC) Tj", "[(A) -600 (C)] TJ"},
      {"<414243> Tj", "[<41> -600 <43>] TJ"},
      {"[(A) -100 (B) -50 (C)] TJ", "[(A) -750 (C)] TJ"},
      {"(ABC) '", "T*\n[(A) -600 (C)] TJ"},
      {"1 2 (ABC) \"", "1 Tw\n2 Tc\nT*\n[(A) -800 (C)] TJ"},  // Tc 2 widens each advance
  };
  for (const auto& c : cases) {
    RedactStats stats;
    const std::string out =
        scrubbed_content(std::string("BT /F1 10 Tf 100 100 Td ") + c.show + " ET", {kMarkOnB}, {}, &stats);
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.show << " gave\n" << out;
    EXPECT_EQ(stats.glyphs, 1u) << c.show;
  }
  // Every glyph removed: one number and an empty string keep the advance.
  EXPECT_NE(scrubbed_content("BT /F1 10 Tf 100 100 Td (ABC) Tj ET", {{90, 90, 130, 120}}).find("[-1800 ()] TJ"),
            std::string::npos);
  // Nothing under the mark: the operation as it was.
  EXPECT_NE(scrubbed_content("BT /F1 10 Tf 100 100 Td [(A)   -100 (B)] TJ ET", {{200, 0, 210, 10}})
                .find("[(A)   -100 (B)] TJ"),
            std::string::npos);
}

TEST(ContentScrubber, RemovesGlyphsByCentreOrThirtyPercentCover) {
  // B alone spans 100..106: cover 1.8 (30 %) from its left edge, centre outside.
  EXPECT_NE(scrubbed_content("BT /F1 10 Tf 100 100 Td (B) Tj ET", {{98, 90, 101.8f, 120}}).find("[-600 ()] TJ"),
            std::string::npos);
  EXPECT_NE(scrubbed_content("BT /F1 10 Tf 100 100 Td (B) Tj ET", {{98, 90, 101.7f, 120}}).find("(B) Tj"),
            std::string::npos);
  // A space advances by Tw too: with Tw 5 the C after it moves 5 further.
  EXPECT_NE(scrubbed_content("BT /F1 10 Tf 5 Tw 100 100 Td (A C) Tj ET", {{105.5f, 95, 107, 110}})
                .find("[(A) -750 (C)] TJ"),
            std::string::npos);
}

TEST(ContentScrubber, JudgesTextWithoutGlyphMetricsWhole) {
  const std::string cmap_font = "<< /Type /Font /Subtype /Type0 /Encoding /90ms-RKSJ-H >>";
  RedactStats stats;
  const ScrubRun run = scrub_pdf(one_page_pdf("BT /F1 10 Tf 100 100 Td (ABCD) Tj ET", kFontResources, {cmap_font}),
                                 {{0, {kMarkOnB}}});
  EXPECT_NE(page_content(run.saved, 0).find("[] TJ"), std::string::npos);
  EXPECT_EQ(run.stats.text_ops, 1u);
  EXPECT_EQ(run.stats.glyphs, 0u);
  // A font the resources lack: the default metrics, judged whole
  // (x -0.1 to n + 0.1 in text space).
  EXPECT_NE(scrubbed_content("BT /F9 10 Tf 100 100 Td (AB) Tj ET", {{119, 95, 125, 110}}, {}, &stats).find("[] TJ"),
            std::string::npos);
  EXPECT_EQ(stats.text_ops, 1u);
  EXPECT_NE(scrubbed_content("BT /F9 10 Tf 100 100 Td (AB) Tj ET", {{121.5f, 95, 125, 110}}).find("(AB) Tj"),
            std::string::npos);
  // Before any "Tf" the size is 0: the operation is a point at its origin.
  EXPECT_NE(scrubbed_content("BT 10 0 0 10 100 100 Tm (AB) Tj ET", {{95, 95, 105, 105}}).find("[] TJ"),
            std::string::npos);
}

TEST(ContentScrubber, RemovesPathsInsideMarks) {
  const MarkRect mark{10, 10, 60, 60};
  const struct {
    const char* path;
    bool touched;
    const char* expected;  // the page's content afterwards
  } cases[] = {
      {"20 20 30 30 re f", false, "q\nQ\n"},
      {"9.6 9.6 50.8 50.8 re f", false, "q\nQ\n"},      // out by at most 0.5
      {"0 20 30 30 re f", false, "q 0 20 30 30 re f Q"},  // crosses the edge
      {"0 20 30 30 re f", true, "q\nQ\n"},
      {"60 20 30 30 re f", true, "q 60 20 30 30 re f Q"},  // only touches
      {"20 20 m 30 30 l S", false, "q\nQ\n"},
      {"20 20 30 30 re W n", false, "q 20 20 30 30 re W n Q"},
      {"20 20 30 30 re W f", false, "q\n20 20 30 30 re\nW\nn\nQ\n"},
  };
  for (const auto& c : cases) {
    ScrubOptions options;
    options.touched_paths = c.touched;
    RedactStats stats;
    const std::string out = scrubbed_content(std::string("q ") + c.path + " Q", {mark}, options, &stats);
    EXPECT_EQ(out, c.expected) << c.path;
  }
}

TEST(ContentScrubber, KeepsStateOperatorsWithOddOperands) {
  // "Q" on the bottom entry and "cm" with five numbers change nothing: the
  // rectangle is still found at 20..50.
  const std::string out = scrubbed_content("Q 2 0 0 2 0 cm 20 20 30 30 re f", {{10, 10, 60, 60}});
  EXPECT_EQ(out, "Q\n2 0 0 2 0 cm\n");
  const std::string scaled = scrubbed_content("2 0 0 2 0 0 cm 20 20 30 30 re f", {{10, 10, 60, 60}});
  EXPECT_EQ(scaled, "2 0 0 2 0 0 cm 20 20 30 30 re f");
}

TEST(ContentScrubber, RemovesInlineImagesThatOverlapAMark) {
  const std::string image = "BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI";
  RedactStats stats;
  const std::string touching = scrubbed_content("q 10 0 0 10 50 50 cm " + image + " Q", {{60, 0, 80, 80}}, {}, &stats);
  EXPECT_NE(touching.find("BI"), std::string::npos);
  EXPECT_EQ(stats.images_removed, 0u);
  const std::string removed = scrubbed_content("q 10 0 0 10 50 50 cm " + image + " Q", {{59, 0, 80, 80}}, {}, &stats);
  EXPECT_EQ(removed, "q\n10 0 0 10 50 50 cm\nQ\n");
  EXPECT_EQ(stats.images_removed, 1u);
}

TEST(ContentScrubber, WritesContentsAsAnArray) {
  // Nothing changed: the same stream, now listed in an array.
  const ScrubRun kept = scrub_pdf(one_page_pdf("0 0 1 1 re f", "<< >>"), {{0, {{200, 100, 210, 110}}}});
  EXPECT_EQ(page_entry(kept.saved, 0, "/Contents"), "[ 4 0 R ]");
  const std::string no_contents = pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"});
  const ScrubRun empty = scrub_pdf(no_contents, {{0, {{0, 0, 10, 10}}}});
  EXPECT_TRUE(empty.unusable.empty());
  EXPECT_EQ(page_entry(empty.saved, 0, "/Contents"), "[ ]");
}

// The content parser reads damaged syntax leniently (an unterminated string
// runs to the end), so what cannot be read is a stream that does not decode
// or a content entry that is no stream.
TEST(ContentScrubber, ContentThatCannotBeReadMakesThePageUnusable) {
  const std::string bad_flate = pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
       stream_object("/Filter /FlateDecode", "this is not deflate data")});
  const std::string missing = pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents [4 0 R] >>", "<< /NotAStream true >>"});
  for (const std::string& pdf : {bad_flate, missing}) {
    for (bool dry_run : {false, true}) {
      const ScrubRun run = scrub_pdf(pdf, {{0, {{0, 0, 300, 200}}}}, {}, dry_run);
      EXPECT_EQ(run.unusable, std::vector<uint32_t>{0});
      EXPECT_EQ(run.stats, RedactStats{});
    }
  }
}

TEST(ContentScrubber, DryRunCountsAndChangesNothing) {
  const std::string pdf = one_page_pdf("BT /F1 10 Tf 100 100 Td (ABC) Tj ET 20 20 5 5 re f", kFontResources, {kWidthFont});
  const ScrubRun run = scrub_pdf(pdf, {{0, {kMarkOnB, {10, 10, 30, 30}}}}, {}, true);
  EXPECT_TRUE(run.unusable.empty());
  EXPECT_EQ(run.stats, (RedactStats{1, 0, 0, 0, 1}));
}

TEST(ContentScrubber, DropsReplacementTextOfMarkedContentOnPagesThatLostGlyphs) {
  const std::string content =
      "/Span << /ActualText (ABC) /Lang (en) >> BDC BT /F1 10 Tf 100 100 Td (ABC) Tj ET EMC "
      "/Span /P1 BDC EMC";
  const std::string resources = "<< /Font << /F1 5 0 R >> /Properties << /P1 << /Alt (ABC) /E (ABC) >> >> >>";
  const ScrubRun run = scrub_pdf(one_page_pdf(content, resources, {kWidthFont}), {{0, {kMarkOnB}}});
  const std::string out = page_content(run.saved, 0);
  EXPECT_EQ(out.find("ActualText"), std::string::npos) << out;
  EXPECT_NE(out.find("/Lang (en)"), std::string::npos) << out;
  EXPECT_EQ(out.find("(ABC)"), std::string::npos);
  const std::string properties = page_entry(run.saved, 0, "/Resources");
  EXPECT_EQ(properties.find("/Alt"), std::string::npos) << properties;
  EXPECT_EQ(properties.find("/E "), std::string::npos) << properties;

  // A page that lost no glyph keeps them.
  const ScrubRun untouched = scrub_pdf(one_page_pdf(content, resources, {kWidthFont}), {{0, {{0, 0, 5, 5}}}});
  EXPECT_NE(page_content(untouched.saved, 0).find("ActualText"), std::string::npos);
}

TEST(ContentScrubber, HelpersFollowTheirRules) {
  EXPECT_TRUE(inside_any_mark(PageBox{9.5f, 9.5f, 20.5f, 20.5f}, std::vector<MarkRect>{{10, 10, 20, 20}}));
  EXPECT_FALSE(inside_any_mark(PageBox{9.4f, 10, 20, 20}, std::vector<MarkRect>{{10, 10, 20, 20}}));
  EXPECT_FALSE(overlaps_any_mark(PageBox{20, 10, 30, 20}, std::vector<MarkRect>{{10, 10, 20, 20}}));
  EXPECT_TRUE(overlaps_any_mark(PageBox{19.9f, 10, 30, 20}, std::vector<MarkRect>{{10, 10, 20, 20}}));
  const PageBox box = unit_square_bbox(AffineMatrix{0, 10, -20, 0, 100, 50});
  EXPECT_EQ((std::array{box.x0, box.y0, box.x1, box.y1}), (std::array{80.0f, 50.0f, 100.0f, 60.0f}));
  EXPECT_EQ(numeric_operands({QPDFObjectHandle::newInteger(2), QPDFObjectHandle::newName("/x"),
                              QPDFObjectHandle::newReal("1.5")}),
            (std::vector<float>{2, 0, 1.5f}));
}

}  // namespace
