// The size-reduction passes on object-level documents: what the usage walk
// measures, which images are resampled, which streams are merged, and the
// clean-up that runs with every switch off.

#include <gtest/gtest.h>

#include <zlib.h>

#include <qpdf/QPDF.hh>

#include "pdf/optimize/content_usage.h"
#include "pdf/optimize/flate_recompression.h"
#include "pdf/optimize/optimize_objects.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"

namespace {

// /Length counts the data bytes alone; the line break before endstream lies outside it.
std::string stream_object(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Each row has one gray value from integer arithmetic: with 20 rows, row 1 is 255 / 20 = 12 and
// row 19 is 242. Equal arguments give equal bytes, which the duplicate test relies on; extra adds
// dictionary entries and leaves the pixels alone.
std::string gray_image(int width, int height, const std::string& extra = "") {
  std::string pixels;
  for (int i = 0; i < width * height; ++i) pixels += static_cast<char>((i / width * 255) / height);
  return stream_object("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                           std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                           "/FlateDecode " + extra,
                       deflate_bytes(pixels));
}

// One 612 x 792 page drawing content with XObjects /A (object 5) and
// /B (object 6) given as bodies, then any extra objects.
std::unique_ptr<QPDF> page_document(const std::string& content, const std::vector<std::string>& xobjects,
                                    const std::string& page_extra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /A 5 0 R /B 6 0 R >> >> "
      "/Contents 4 0 R " + page_extra + " >>",
      stream_object("", content),
  };
  // Four fixed bodies come first, so xobjects[0] becomes object 5 and xobjects[1] object 6. The
  // null padding gives /B something to resolve to when a test passes only one.
  objects.insert(objects.end(), xobjects.begin(), xobjects.end());
  while (objects.size() < 6) objects.push_back("null");
  // QPDF reads from the caller's buffer as objects are needed, so the bytes must outlive the
  // returned document. When the vector grows its strings are moved, and texts of this length keep
  // their heap buffers, so earlier documents stay readable.
  static std::vector<std::string> keep_alive;
  keep_alive.push_back(pdf_from_objects(objects));
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processMemoryFile("fixture", keep_alive.back().data(), keep_alive.back().size());
  return pdf;
}

// compressBound leaves room for the worst case; compress2 then sets size to the bytes really
// written, and resize cuts off the rest.
std::string deflate_at(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
            level);
  out.resize(size);
  return out;
}

std::string raw_data(QPDF& pdf, int object) {
  auto buffer = pdf.getObject(object, 0).getRawStreamData();
  return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

long long width_of(QPDF& pdf, int object) {
  return pdf.getObject(object, 0).getDict().getKey("/Width").getIntValue();
}

}  // namespace

TEST(OptimizePasses, UsageWalkMeasuresEachSideSeparatelyAndWalksSelfCallingFormsOnce) {
  auto pdf = page_document("q 100 0 0 50 0 0 cm /A Do Q q 50 0 0 100 0 0 cm /A Do Q /B Do /B Do",
                           {gray_image(20, 20),
                            stream_object("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject "
                                          "<< /B 6 0 R /A 5 0 R >> >>",
                                          "/B Do 2 0 0 2 0 0 cm /A Do")});
  // Image /A is drawn 100 x 50 and then 50 x 100, so the largest width and the largest height come
  // from different draws. Form /B calls itself before it scales by 2 and draws /A, so following
  // that call each time would never end. Its 2 x 2 draw changes no maximum, and /B, not being an
  // image, gets no entry.
  const ContentUsage usage = collect_document_usage(*pdf);
  const auto& image = usage.image_sizes.at(QPDFObjGen(5, 0));
  EXPECT_FLOAT_EQ(image.width, 100);
  EXPECT_FLOAT_EQ(image.height, 100);
  EXPECT_EQ(usage.image_sizes.size(), 1u);
}

// Resolution targets at "balanced": 1,000 pixels shown across an inch go
// to 150; 190 pixels an inch are under 1.3 x 150 and keep their size; an
// image under 16 pixels on a side is never touched.
TEST(OptimizePasses, ImagesAreResampledOnlyWellAboveTheTarget) {
  const struct {
    int width, height;
    long long expected_width;
  } rows[] = {{1000, 1000, 150}, {190, 190, 190}, {15, 400, 15}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    // The image fills 72 x 72 points, one inch each way, so its pixel counts are its resolution.
    // The 15 x 400 image has 400 pixels an inch down the page, so only its short side holds it
    // back.
    auto pdf = page_document("q 72 0 0 72 0 0 cm /A Do Q", {gray_image(row.width, row.height)});
    OptimizeOptions options;
    options.fonts = options.dedupe = false;
    auto counts = optimize_objects(*pdf, options, {});
    ASSERT_TRUE(counts);
    EXPECT_EQ(width_of(*pdf, 5), row.expected_width);
    if (row.width == 15) {
      EXPECT_EQ(counts->images, 0u);
    }
  }
}

TEST(OptimizePasses, DuplicatesNeedEqualDictionariesButNotEqualLengthForms) {
  auto pdf = page_document("/A Do /B Do", {gray_image(20, 20), gray_image(20, 20)});
  // Object 6 gets its length as a reference; object 7 differs in /Decode.
  QPDFObjectHandle twin = pdf->getObject(6, 0);
  // The twin's /Length now refers to a new integer object while object 5 keeps a direct number.
  // Comparing the entries without resolving them would find two different dictionaries and merge
  // nothing.
  twin.getDict().replaceKey("/Length", pdf->makeIndirectObject(twin.getDict().getKey("/Length")));
  OptimizeOptions options;
  options.images = options.fonts = false;
  auto counts = optimize_objects(*pdf, options, {});
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->merged, 1u);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  EXPECT_EQ(page.getKey("/Resources").getKey("/XObject").getKey("/B").getObjGen(), QPDFObjGen(5, 0));

  // /Decode [1 0] inverts the gray values, so equal stream data paints differently here and a
  // merge would change the page.
  auto different = page_document("/A Do /B Do", {gray_image(20, 20), gray_image(20, 20, "/Decode [1 0]")});
  auto kept = optimize_objects(*different, options, {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->merged, 0u);
}

TEST(OptimizePasses, WithEverySwitchOffTheCleanUpStillRuns) {
  auto pdf = page_document("/A Do /B Do", {gray_image(20, 20), stream_object("", std::string(400, 'x')),
                                           stream_object("", "thumbnail")},
                           "/Thumb 7 0 R");
  // Nothing refers to this object. Object 7 joins it once /Thumb, its one reference, is dropped
  // from the page.
  pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Orphan true >>"));
  OptimizeOptions options;
  options.images = options.fonts = options.dedupe = false;
  auto counts = optimize_objects(*pdf, options, {});
  ASSERT_TRUE(counts);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  EXPECT_FALSE(page.hasKey("/Thumb"));
  EXPECT_EQ(counts->removed, 2u) << "the thumbnail and the orphan";
  EXPECT_TRUE(pdf->getObject(6, 0).getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"))
      << "unfiltered data is compressed";
}

TEST(OptimizePasses, CancellationIsSeenBeforeTheFirstImage) {
  auto pdf = page_document("/A Do", {gray_image(20, 20)});
  PassControl control;
  control.cancelled = [] { return true; };
  auto counts = optimize_objects(*pdf, OptimizeOptions{}, control);
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().code, "CANCELLED");
}

// Data that zlib packs better at level 9 than at level 1.
std::string wordy_text() {
  std::string text;
  uint32_t seed = 1;
  for (int i = 0; i < 6'000; ++i) {
    // The fixed seed gives the same text on each run. The unsigned product wraps modulo 2^32 by
    // definition, and the index takes the bits from 16 up because the low bits of such a generator
    // repeat quickly.
    seed = seed * 1'103'515'245u + 12'345u;
    static const char* const words[] = {"BT ", "/F1 ", "12 ", "Tf ", "(page) ", "Tj ", "ET ", "0 0 1 rg ", "re f "};
    text += words[(seed >> 16) % 9];
  }
  return text;
}

TEST(OptimizePasses, FlateDataIsDeflatedAnewWhenFlateAloneEncodesIt) {
  const std::string plain = wordy_text();
  const std::string fast = deflate_at(plain, 1);
  const std::string best = deflate_at(plain, 9);
  // The rows built from fast can only be expected to change if level 9 gains enough. Should a zlib
  // build pack too evenly, the test stops here instead of failing row by row.
  ASSERT_LT(best.size() + 19, fast.size());
  // Row i becomes object 5 + i. The text in the first row is not really predictor-coded: only the
  // deflate layer is to be renewed, so /DecodeParms must come through unchanged.
  const struct {
    const char* entries;
    std::string data;
    bool rewritten;
  } rows[] = {
      {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 6 >>", fast, true},
      {"/Filter [/FlateDecode]", fast, true},
      {"/Filter /FlateDecode", best, false},                              // already at the best level
      {"/Filter /FlateDecode", deflate_at(plain, 6), true},
      {"/Filter /FlateDecode", fast.substr(0, fast.size() / 2), false},   // damaged: never ends
      {"/Filter [/ASCII85Decode /FlateDecode]", fast, false},              // not Flate alone
      {"", fast, false},                                                   // no filter: raw bytes
  };
  std::vector<std::string> objects;
  for (const auto& row : rows) objects.push_back(stream_object(row.entries, row.data));
  auto pdf = page_document("", objects);
  // The three are rows 0, 1 and 3; the page's own empty content stream has no filter and adds
  // nothing.
  EXPECT_EQ(recompress_flate_streams(*pdf), 3u);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].entries);
    const int object = 5 + static_cast<int>(i);
    const std::string now = raw_data(*pdf, object);
    if (!rows[i].rewritten) {
      EXPECT_EQ(now, rows[i].data);
      continue;
    }
    EXPECT_EQ(now.size(), best.size());
    auto decoded = inflate_whole({reinterpret_cast<const uint8_t*>(now.data()), now.size()});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  QPDFObjectHandle kept = pdf->getObject(5, 0).getDict();
  EXPECT_TRUE(kept.getKey("/Filter").isNameAndEquals("/FlateDecode"));
  EXPECT_EQ(kept.getKey("/DecodeParms").getKey("/Predictor").getIntValue(), 12);

  // Inflating stops at the limit.
  const std::span<const uint8_t> packed(reinterpret_cast<const uint8_t*>(best.data()), best.size());
  // The limit is inclusive: exactly plain.size() bytes pass, while one byte less gives a failure
  // and not shortened data.
  EXPECT_TRUE(inflate_whole(packed, plain.size()));
  EXPECT_FALSE(inflate_whole(packed, plain.size() - 1));
}
