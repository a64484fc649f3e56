// Redaction of whole files checked with outside readers: pdftotext must not
// find the marked word, qpdf's uncompressed rewrite must hold neither the
// word, its glyph codes nor the original image samples, and pdftoppm must
// draw the page as before outside the marks.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <cstdlib>
#include <random>

#include "pdf/images/image_stream_codec.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/rewrite/object_document.h"
#include "support/fixtures.h"
#include "support/object_documents.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// One rendered page: three bytes a pixel, rows from the top of the page down, with no padding
// between rows.
struct Ppm {
  uint32_t width = 0, height = 0;
  std::string pixels;  // RGB
};

// Reads a binary PPM with a plain header. An empty file, another format or a sample count that
// does not fit the header gives nullopt, so callers can index pixels by width and height without
// further checks.
std::optional<Ppm> read_ppm(const fs::path& file) {
  const std::string data = read_file_bytes(file);
  Ppm ppm;
  unsigned max = 0;
  int consumed = 0;
  // %n stores how many characters were read but does not add to the return value, so a full header
  // counts as 3, not 4.
  if (std::sscanf(data.c_str(), "P6 %u %u %u%n", &ppm.width, &ppm.height, &max, &consumed) != 3) return std::nullopt;
  // One white space byte parts the header from the samples. For "P6 300 200 255" consumed is 14,
  // so the samples start at byte 15; a general skip over white space could swallow samples that
  // happen to look like blanks.
  ppm.pixels = data.substr(static_cast<size_t>(consumed) + 1);
  if (ppm.pixels.size() != size_t{ppm.width} * ppm.height * 3) return std::nullopt;
  return ppm;
}

// Draws the first page at 72 dpi, where one pixel is one point. The image goes beside the PDF
// under a name made from its stem, so before.pdf and after.pdf in one directory do not overwrite
// each other's picture.
std::optional<Ppm> render(const fs::path& pdf) {
  const fs::path root = pdf.parent_path() / (pdf.stem().string() + "-render");
  const ToolOutput out = run_tool("pdftoppm -r 72 -f 1 -l 1 -singlefile " + shell_quote(pdf) + " " + shell_quote(root));
  if (out.exit_code != 0) return std::nullopt;
  return read_ppm(root.string() + ".ppm");
}

// Page space (MediaBox 0 0 300 200) to pixels at 72 dpi.
bool near_a_mark(uint32_t px, uint32_t py, const std::vector<MarkRect>& marks, float margin) {
  const float x = static_cast<float>(px) + 0.5f;
  // Pixel rows run downwards and page space upwards, so the row is turned over at the page height:
  // the centre of row 0 lies at y = 199.5. The fixed 200 ties this to fixtures with that MediaBox.
  const float y = 200.0f - (static_cast<float>(py) + 0.5f);
  for (const MarkRect& m : marks) {
    if (x >= m.x0 - margin && x <= m.x1 + margin && y >= m.y0 - margin && y <= m.y1 + margin) return true;
  }
  return false;
}

// What a redacted file must show and must not hold. The tests fill it by position, so the order of
// the fields matters.
struct Expect {
  std::vector<std::string> words_in_order;
  std::vector<std::string> absent_words;
  // Byte strings that qpdf's uncompressed rewrite must not hold.
  std::vector<std::string> absent_bytes;
  // Largest channel difference outside the marks (JPEG re-encoding moves
  // samples a little).
  int tolerance = 40;
};

// Writes both versions to disk, then checks the text, the raw bytes and the drawing of the
// redacted one. A failed ASSERT leaves this helper but not the test that called it, so checks
// after the call still run.
void expect_redacted(const std::string& name, const std::string& original, const ScrubRun& run,
                     const std::vector<MarkRect>& marks, const Expect& expect) {
  SCOPED_TRACE(name);
  // The name becomes part of the directory, so each test passes a different one.
  const fs::path dir = fresh_test_dir("redact-" + name);
  const fs::path before = write_fixture(dir / "before.pdf", original);
  const fs::path after = write_fixture(dir / "after.pdf", run.saved);

  const ToolOutput text = run_tool("pdftotext " + shell_quote(after) + " -");
  ASSERT_EQ(text.exit_code, 0) << text.output;
  // Each search starts behind the previous match, so the words must appear in the given order and
  // not merely somewhere in the text.
  size_t at = 0;
  for (const std::string& word : expect.words_in_order) {
    const size_t found = text.output.find(word, at);
    ASSERT_NE(found, std::string::npos) << word << " in\n" << text.output;
    at = found + word.size();
  }
  for (const std::string& word : expect.absent_words) EXPECT_EQ(text.output.find(word), std::string::npos) << word;

  const fs::path qdf = dir / "qdf.pdf";
  // Both options serve the byte search below: compressed content or objects packed into an object
  // stream would hide a word that is still in the file.
  const ToolRun rewrite = run_qpdf_tool("--qdf --object-streams=disable " + shell_quote(after) + " " + shell_quote(qdf));
  // Exit code 3 is qpdf's sign for warnings, with the output still written.
  ASSERT_TRUE(rewrite.exit_code == 0 || rewrite.exit_code == 3) << rewrite.output;
  const std::string uncompressed = read_file_bytes(qdf);
  // The same words are looked for in the whole file, which also reaches objects that the page does
  // not show and pdftotext does not report.
  for (const std::string& word : expect.absent_words) EXPECT_EQ(uncompressed.find(word), std::string::npos) << word;
  for (const std::string& bytes : expect.absent_bytes) {
    // The message gives the length instead of the piece itself, since some pieces are binary
    // samples.
    EXPECT_EQ(uncompressed.find(bytes), std::string::npos) << "a piece of " << bytes.size() << " bytes";
  }

  const auto drawn_before = render(before);
  const auto drawn_after = render(after);
  ASSERT_TRUE(drawn_before && drawn_after);
  // One index serves both pictures in the loop below, so their sizes must agree before it runs.
  ASSERT_EQ(drawn_before->width, drawn_after->width);
  ASSERT_EQ(drawn_before->height, drawn_after->height);
  int worst = 0;
  for (uint32_t y = 0; y < drawn_before->height; ++y) {
    for (uint32_t x = 0; x < drawn_before->width; ++x) {
      // Pixels up to 2.5 points outside a mark are passed over, because smoothed edges of what was
      // removed or painted can reach a little beyond it.
      if (near_a_mark(x, y, marks, 2.5f)) continue;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t{y} * drawn_before->width + x) * 3 + c;
        // The casts come first because char may be signed: 0xFF against 0x00 would then count as a
        // difference of 1 instead of 255.
        worst = std::max(worst, std::abs(static_cast<uint8_t>(drawn_before->pixels[i]) -
                                         static_cast<uint8_t>(drawn_after->pixels[i])));
      }
    }
  }
  EXPECT_LE(worst, expect.tolerance);
}

// The font becomes object 5, and extra objects follow from 6 in the order given; references
// written inside the fonts rely on these numbers. The show operand comes with its own delimiters,
// so it can be a literal or a hex string.
std::string text_page(const std::string& font_object, const std::string& show, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {font_object};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return one_page_pdf("BT /F1 24 Tf 20 100 Td " + show + " Tj ET", "<< /Font << /F1 5 0 R >> >>", objects);
}

const Expect kWordRemoved{{"Alpha", "Omega"}, {"Secret"}, {}, 40};

TEST(RedactFiles, TextInASimpleFont) {
  const std::string pdf = text_page("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "(Alpha Secret Omega)");
  // "Secret" spans 88.04..157.4 at 24 points.
  const std::vector<MarkRect> marks{{87, 90, 158, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  // The mark also touches the blanks on both sides, as the first one ends at 88.04 and the mark
  // begins at 87, yet the expected count is the six letters alone.
  EXPECT_EQ(run.stats.glyphs, 6u);
  expect_redacted("simple-font", pdf, run, marks, kWordRemoved);
}

TEST(RedactFiles, TextInAnIdentityHFont) {
  // Codes 0000 to 00FF map to the same Unicode values. Without this map pdftotext could not be
  // relied on to turn the two-byte codes back into the words that are checked.
  const std::string to_unicode =
      stream_object("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> "
                        "<FFFF> endcodespacerange 1 beginbfrange <0000> <00FF> <0000> endbfrange endcmap end end");
  // There is no /W array, so /DW 600 sets the advance of all glyphs: 0.6 of 24 points.
  const std::string font =
      "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /ToUnicode 6 0 R "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /CIDToGIDMap /Identity >>] >>";
  const std::string pdf = text_page(font, "<0041006C00700068006100200053006500630072006500740020004F006D006500670061>",
                                    {to_unicode});
  // 14.4 points a glyph: "Secret" spans 106.4..192.8.
  const std::vector<MarkRect> marks{{107, 90, 192, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.glyphs, 6u);
  Expect expect = kWordRemoved;
  // The word is looked for in both spellings of its codes, as hex digits and as raw bytes. The
  // length 12 has to be given because the raw form starts with a zero byte, where a plain C string
  // would end.
  expect.absent_bytes = {"005300650063007200650074", std::string("\0S\0e\0c\0r\0e\0t", 12)};
  expect_redacted("identity-h", pdf, run, marks, expect);
}

TEST(RedactFiles, TextInAType3Font) {
  const std::string to_unicode = stream_object(
      "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
          "endcodespacerange 1 beginbfrange <20> <7A> <0020> endbfrange endcmap end end");
  // Code 32 gets the blank and codes 65 to 122 all get the same box, so the drawn glyphs do not
  // tell the letters apart and the words exist through /ToUnicode alone.
  std::string differences = "32 /space 65";
  for (int i = 65; i <= 122; ++i) differences += " /box";
  // /Widths needs one entry for each code from /FirstChar to /LastChar, 91 in all. With the font
  // matrix of 0.001, a width of 600 is 12 points at size 20.
  const std::string font =
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 700] /FirstChar 32 "
      "/LastChar 122 /Widths [" + [] { std::string w; for (int i = 32; i <= 122; ++i) w += " 600"; return w; }() +
      "] /Encoding << /Type /Encoding /Differences [" + differences + "] >> /CharProcs << /box 7 0 R /space 8 0 R >> "
      "/ToUnicode 6 0 R /Resources << >> >>";
  // The order of the list fixes the object numbers that the font refers to: font 5, /ToUnicode 6,
  // box 7, blank 8.
  const std::string pdf = one_page_pdf("BT /F1 20 Tf 20 100 Td (Alpha Secret Omega) Tj ET",
                                       "<< /Font << /F1 5 0 R >> >>",
                                       {font, to_unicode, stream_object("", "600 0 0 0 550 700 d1 50 0 500 700 re f"),
                                        stream_object("", "600 0 d0")});
  // 12 points a glyph: "Secret" spans 92..164, its ink 93..163.
  const std::vector<MarkRect> marks{{92.5f, 90, 163.5f, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.glyphs, 6u);
  expect_redacted("type3", pdf, run, marks, kWordRemoved);
}

// Samples no other part of a file repeats.
std::string noise(size_t count, unsigned seed) {
  // The sequence of mt19937 for a given seed is set by the standard, so a failure repeats with the
  // same bytes. Callers use different seeds to keep their images apart.
  std::mt19937 engine(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(engine() & 0xFF);
  return out;
}

// The page's first redacted XObject copy (named "QvRd..."), decoded.
std::optional<DecodedImage> redacted_copy(const std::string& pdf, const std::string& key = "") {
  auto document = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  if (!document) return std::nullopt;
  QPDFObjectHandle page = document->qpdf().getAllPages()[0];
  // The keys are read from the page's own dictionary; resources that stand on a parent node would
  // not be found here.
  QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
  for (const std::string& name : xobjects.getKeys()) {
    if (!name.starts_with("/QvRd")) continue;
    QPDFObjectHandle image = xobjects.getKey(name);
    // With a key such as /SMask, the stream behind that entry of the copy is decoded in place of
    // the copy itself.
    if (!key.empty()) image = image.getDict().getKey(key);
    return decode_image(document->qpdf(), image);
  }
  return std::nullopt;
}

TEST(RedactFiles, AJpegImage) {
  // Red grows with x and green with y, up to 252, while blue stays between 65 and 191, so no value
  // wraps in a byte. The left half is far from the pure red painted over it.
  Bytes samples;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) samples.insert(samples.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(128 + x - y)});
  const auto jpeg = encode_jpeg(samples, 64, 64, JpegInput::rgb, {.quality = 90, .fitted_huffman_tables = true});
  ASSERT_TRUE(jpeg);
  const std::string jpeg_text(jpeg->begin(), jpeg->end());
  // The 64 columns span x = 50 to 150, so a mark that ends at 100 covers columns 0 to 31.
  const std::string pdf = one_page_pdf(
      "q 100 0 0 100 50 50 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
      {stream_object("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Filter /DCTDecode", jpeg_text)});
  const std::vector<MarkRect> marks{{50, 50, 100, 150}};  // the left half
  ScrubOptions options;
  // Red stands out from both the gradient and the black that the soft mask test below finds
  // without this option.
  options.fill = RgbColor{1, 0, 0};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}}, options);
  EXPECT_EQ(run.stats.images_painted, 1u);
  // The piece comes from the middle of the JPEG data, past the headers that a newly encoded file
  // could share. qpdf leaves DCT data encoded in its rewrite, so the original would still show
  // these bytes. The tolerance is wider because the unmarked half is encoded a second time.
  Expect expect{{}, {}, {jpeg_text.substr(jpeg_text.size() / 2, 64)}, 48};
  expect_redacted("jpeg", pdf, run, marks, expect);

  const auto copy = redacted_copy(run.saved);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->from_jpeg);
  for (int y = 0; y < 64; ++y) {
    // The check stops at column 29, short of the colour edge at 32, where lossy coding can blend
    // the two sides. The limits 240 and 16 allow for rounding away from 255 and 0.
    for (int x = 0; x < 30; ++x) {
      const uint8_t* pixel = &copy->samples[(size_t(y) * 64 + x) * 3];
      ASSERT_GE(pixel[0], 240) << x << "," << y;
      ASSERT_LE(pixel[1], 16) << x << "," << y;
    }
  }
}

TEST(RedactFiles, AFlateImageWithASoftMask) {
  const std::string rgb = noise(32 * 32 * 3, 7);
  const std::string alpha = noise(32 * 32, 8);
  const std::string pdf = one_page_pdf(
      "q 128 0 0 128 150 40 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
      {stream_object("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                     "/Filter /FlateDecode /SMask 6 0 R", deflate_bytes(rgb)),
       stream_object("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                     "/Filter /FlateDecode", deflate_bytes(alpha))});
  // Rows 0 to 15 (4 points each) lie under the mark.
  const std::vector<MarkRect> marks{{150, 105, 278, 168}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.images_painted, 1u);
  // A colour row has 96 bytes and an alpha row 32, so these are colour row 3 and alpha row 5, both
  // under the mark.
  Expect expect{{}, {}, {rgb.substr(3 * 96, 96), alpha.substr(5 * 32, 32)}, 40};
  expect_redacted("flate-smask", pdf, run, marks, expect);

  const auto copy = redacted_copy(run.saved);
  // The soft mask is checked apart from the image, as its samples can show the outline of what was
  // covered.
  const auto mask = redacted_copy(run.saved, "/SMask");
  ASSERT_TRUE(copy && mask);
  for (size_t row = 0; row < 32; ++row) {
    const std::string got(copy->samples.begin() + row * 96, copy->samples.begin() + row * 96 + 96);
    const std::string got_alpha(mask->samples.begin() + row * 32, mask->samples.begin() + row * 32 + 32);
    // Row 15 spans y = 104 to 108 and the mark begins at 105, so a row that is covered in part is
    // painted whole. Row 16 ends at 104 and must keep its samples exactly.
    EXPECT_EQ(got, row < 16 ? std::string(96, '\0') : rgb.substr(row * 96, 96)) << row;
    // Painted samples become opaque in the mask, 0xFF; with the old alpha values the black would
    // let the page show through in the old pattern.
    EXPECT_EQ(got_alpha, row < 16 ? std::string(32, '\xFF') : alpha.substr(row * 32, 32)) << row;
  }
}

TEST(RedactFiles, NestedForms) {
  // The outer matrix moves everything by 10, so text set at 20 90 in the inner form lands at 30
  // 100 on the page. "Secret" then spans 98.04 to 167.4, and the mark hits it only if the matrix
  // is carried through both forms.
  const std::string pdf = one_page_pdf(
      "q 1 0 0 1 10 10 cm /Fm1 Do Q", "<< /XObject << /Fm1 5 0 R >> >>",
      {stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /XObject << /Fm2 6 0 R >> >>",
                     "/Fm2 Do"),
       stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font << /F1 7 0 R >> >>",
                     "BT /F1 24 Tf 20 90 Td (Alpha Secret Omega) Tj ET"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  const std::vector<MarkRect> marks{{97, 90, 168, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.glyphs, 6u);
  expect_redacted("nested-forms", pdf, run, marks, kWordRemoved);
}

TEST(RedactFiles, ResourcesInheritedFromThePageTree) {
  const std::string samples = noise(16 * 16 * 3, 9);
  // The page has no /Resources of its own: font and image are both found through its parent, and
  // the scrub has to resolve them there to measure the glyphs and reach the samples.
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
      stream_object("", "BT /F1 24 Tf 20 100 Td (Alpha Secret Omega) Tj ET q 32 0 0 32 220 20 cm /Im1 Do Q"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    samples),
  });
  const std::vector<MarkRect> marks{{87, 90, 158, 125}, {215, 15, 260, 60}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.glyphs, 6u);
  EXPECT_EQ(run.stats.images_painted, 1u);
  Expect expect = kWordRemoved;
  // The image is stored without a filter, so its samples would stand in the file as they are if
  // the original were kept.
  expect.absent_bytes = {samples.substr(100, 48)};
  expect_redacted("inherited-resources", pdf, run, marks, expect);
}

TEST(RedactFiles, TwoPagesSharingResourcesWithAnImageDrawnOnOne) {
  const std::string samples = noise(16 * 16 * 3, 10);
  // Both pages point to resource object 7, but the image is drawn on the first page alone and the
  // text on the second alone.
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources 7 0 R /Contents 5 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources 7 0 R /Contents 6 0 R >>",
      stream_object("", "q 64 0 0 64 100 50 cm /Im1 Do Q"),
      stream_object("", "BT /F1 24 Tf 20 100 Td (Alpha Omega) Tj ET"),
      "<< /Font << /F1 8 0 R >> /XObject << /Im1 9 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      stream_object("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    samples),
  });
  const std::vector<MarkRect> marks{{90, 40, 170, 120}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_EQ(run.stats.images_painted, 1u);
  // The samples must be gone from the whole file even though the unmarked page's resources named
  // the image too; that page does not draw it. The two words come from the second page, as the
  // first has no text.
  expect_redacted("shared-resources", pdf, run, marks, Expect{{"Alpha", "Omega"}, {}, {samples.substr(0, 48)}, 40});
  // The second page still has its font and draws as before.
  EXPECT_EQ(page_texts(write_fixture(fresh_test_dir("redact-shared-2") / "after.pdf", run.saved)).size(), 2u);
}

TEST(RedactFiles, DamagedFlateStreams) {
  // A damaged content stream: the page cannot be scrubbed and stays as it was.
  const std::string damaged_content = pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents [4 0 R 5 0 R] >>",
       stream_object("", "0 0 1 rg 10 10 50 50 re f"), stream_object("/Filter /FlateDecode", "\x78\x9c garbage")});
  // The first of the two content streams is good; one stream that does not decode is enough to
  // give up the page, even with a mark over all of it.
  const ScrubRun unusable = scrub_pdf(damaged_content, {{0, {{0, 0, 300, 200}}}});
  EXPECT_EQ(unusable.unusable, std::vector<uint32_t>{0});
  EXPECT_EQ(page_entry(unusable.saved, 0, "/Contents"), "[ 4 0 R 5 0 R ]");

  // A damaged image under a mark is not drawn at all.
  const std::string samples = noise(16 * 16, 11);
  // The first image keeps 40 bytes of its real data followed by junk. The second one starts at x =
  // 200, beyond the mark's end at 170, and has to be drawn as before.
  const std::string damaged_image = one_page_pdf(
      "q 64 0 0 64 100 50 cm /Im1 Do Q q 64 0 0 64 200 50 cm /Im2 Do Q", "<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>",
      {stream_object("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                     "/Filter /FlateDecode", deflate_bytes(samples).substr(0, 40) + "broken"),
       stream_object("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8",
                     noise(16 * 16, 12))});
  const std::vector<MarkRect> marks{{90, 40, 170, 120}};
  const ScrubRun run = scrub_pdf(damaged_image, {{0, marks}});
  EXPECT_EQ(run.stats.images_removed, 1u);
  // Both traces must go: the operator in the content that draws the image and the resource entry
  // that would keep its stream in the file.
  EXPECT_EQ(page_content(run.saved, 0).find("/Im1"), std::string::npos);
  EXPECT_EQ(page_entry(run.saved, 0, "/Resources").find("/Im1"), std::string::npos);
  expect_redacted("damaged-image", damaged_image, run, marks,
                  Expect{{}, {}, {deflate_bytes(samples).substr(0, 40)}, 40});
}

// Text that a page draws only through a soft mask: the group paints white
// glyphs on black, and the blue fill under the mask shows exactly those
// glyphs.
const std::string kMaskGroup =
    "/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency /CS /DeviceGray >> "
    "/Resources << /Font << /F1 5 0 R >> >>";
// Q ends the mask before the last text is drawn, so "Kept words" does not pass through it and
// shows that the rest of the page survives.
const std::string kMaskedFill = "q /GS1 gs 0 0 1 rg 0 0 300 200 re f Q BT /F1 12 Tf 20 20 Td (Kept words) Tj ET";
// In a luminosity mask white lets the fill through and black blocks it. The font must be object 5
// and the mask group object 6.
const std::string kMaskResources =
    "<< /Font << /F1 5 0 R >> /ExtGState << /GS1 << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity "
    "/G 6 0 R >> >> >> >>";
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const Expect kMaskedWordRemoved{{"Kept", "words"}, {"Secret"}, {}, 40};

TEST(RedactFiles, TextDrawnThroughASoftMaskGroup) {
  const std::string pdf = one_page_pdf(
      kMaskedFill, kMaskResources,
      {kHelvetica, stream_object(kMaskGroup, "0 g 0 0 300 200 re f 1 g BT /F1 24 Tf 20 100 Td (Alpha Secret Omega) Tj ET")});
  const std::vector<MarkRect> marks{{87, 90, 158, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_TRUE(run.unusable.empty());
  // Comparing the whole record also shows that nothing besides the six glyphs was counted.
  EXPECT_EQ(run.stats, (RedactStats{6, 0, 0, 0, 0}));
  expect_redacted("soft-mask", pdf, run, marks, kMaskedWordRemoved);
}

TEST(RedactFiles, TextDrawnByATilingPatternCell) {
  // One tile covers the page: the cell is drawn once, where the page shows it.
  const std::string pattern =
      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 300 200] /XStep 300 /YStep 200 "
      "/Resources << /Font << /F1 5 0 R >> >>";
  // The fill covers the page while the text sits in the cell, so the scrub has to follow the
  // pattern colour to find the word.
  const std::string pdf = one_page_pdf(
      "q /Pattern cs /P1 scn 0 0 300 200 re f Q BT /F1 12 Tf 20 20 Td (Kept words) Tj ET",
      "<< /Font << /F1 5 0 R >> /Pattern << /P1 6 0 R >> >>",
      {kHelvetica, stream_object(pattern, "BT /F1 24 Tf 20 100 Td (Alpha Secret Omega) Tj ET")});
  const std::vector<MarkRect> marks{{87, 90, 158, 125}};
  const ScrubRun run = scrub_pdf(pdf, {{0, marks}});
  EXPECT_TRUE(run.unusable.empty());
  EXPECT_EQ(run.stats, (RedactStats{6, 0, 0, 0, 0}));
  expect_redacted("tiling-pattern", pdf, run, marks, kMaskedWordRemoved);
}

TEST(RedactFiles, ASoftMaskSharedWithAnotherPageStaysWholeThere) {
  const std::string group =
      stream_object(kMaskGroup, "0 g 0 0 300 200 re f 1 g BT /F1 24 Tf 20 100 Td (Alpha Secret Omega) Tj ET");
  // The pages share the content stream 8 and, through their parent, the resources 7, so changing
  // either in place for the marked page would alter the other page as well.
  const std::string pdf = pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 8 0 R >>",
      kHelvetica,
      group,
      "<< /ExtGState << /GS1 << /SMask << /S /Luminosity /G 6 0 R >> >> >> >>",
      stream_object("", "q /GS1 gs 0 0 1 rg 0 0 300 200 re f Q"),
  });
  const ScrubRun run = scrub_pdf(pdf, {{0, {{87, 90, 158, 125}}}});
  ASSERT_TRUE(run.unusable.empty());
  EXPECT_EQ(run.stats.glyphs, 6u);
  // The marked page selects a copy; the other page still selects the
  // original, whose group keeps every word.
  EXPECT_EQ(page_content(run.saved, 0).find("/GS1"), std::string::npos) << page_content(run.saved, 0);
  EXPECT_NE(page_content(run.saved, 1).find("/GS1"), std::string::npos);
  const std::string resources = page_entry(run.saved, 1, "/Resources");
  EXPECT_NE(resources.find("/GS1"), std::string::npos) << resources;
  // The reference is compared as text, so this relies on the group keeping number 6 in the saved
  // file.
  EXPECT_NE(resources.find("/G 6 0 R"), std::string::npos) << resources;
}

// What reaches a mark but cannot be scrubbed exactly leaves the page to be
// rasterised (unusable), and what stays away from the marks is left alone.
TEST(RedactFiles, MasksAndPatternsThatCannotBeScrubbedExactly) {
  // Builds a page filled with a cell of 100 by 50 points that holds one word at 10 20. The steps
  // decide how often the word appears on the page.
  const auto tiled = [](const std::string& steps) {
    return one_page_pdf(
        "q /Pattern cs /P1 scn 0 0 300 200 re f Q", "<< /Pattern << /P1 6 0 R >> >>",
        {kHelvetica, stream_object("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 50] " + steps +
                                       " /Resources << /Font << /F1 5 0 R >> >>",
                                   "BT /F1 12 Tf 10 20 Td (Tile) Tj ET")});
  };
  struct Case {
    const char* name;
    std::string pdf;
    MarkRect mark;
    bool unusable;
  };
  // With steps of 100 and 50 the word also starts at 110 70, inside the first mark. In the base
  // cell it ends near x = 29, so the mark from 60 to 90 misses it there and in the next tile.
  // Steps of 400 leave one tile on the page. The last group is moved up by 500 points, off the
  // page.
  const std::vector<Case> cases = {
      // The word of the cell repeats in every tile of the page.
      {"repeated tile text under a mark", tiled("/XStep 100 /YStep 50"), {105, 65, 140, 85}, true},
      {"repeated tile with nothing under the mark", tiled("/XStep 100 /YStep 50"), {60, 30, 90, 45}, false},
      {"one tile away from the mark", tiled("/XStep 400 /YStep 400"), {60, 30, 90, 45}, false},
      {"a mask group that does not decode",
       one_page_pdf(kMaskedFill, kMaskResources,
                    {kHelvetica, stream_object(kMaskGroup + " /Filter /FlateDecode", "\x78\x9c garbage")}),
       {87, 90, 158, 125},
       true},
      {"a mask group outside the marks",
       one_page_pdf(kMaskedFill, kMaskResources,
                    {kHelvetica, stream_object(kMaskGroup + " /Matrix [1 0 0 1 0 500]", "BT /F1 24 Tf 20 100 Td (Far) Tj ET")}),
       {87, 90, 158, 125},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScrubRun run = scrub_pdf(c.pdf, {{0, {c.mark}}});
    EXPECT_EQ(run.unusable, c.unusable ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
    // The counts stay at zero in both outcomes: a page that is given up reports no removals, not
    // even partial ones.
    EXPECT_EQ(run.stats, RedactStats{});
    if (!c.unusable) {
      // A page whose marks touch nothing must keep its content exactly, not in an equivalent
      // rewritten form.
      EXPECT_EQ(page_content(run.saved, 0), page_content(c.pdf, 0));
    }
  }
}

}  // namespace
