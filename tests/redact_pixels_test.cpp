// Image XObjects to samples and back, and the painting of image pixels
// under redaction marks.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <utility>

#include <qpdf/QPDF.hh>

#include "pdf/images/color_space_components.h"
#include "pdf/images/image_stream_codec.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/redact/pixels/pixel_redaction.h"
#include "pdf/rewrite/object_document.h"
#include "support/image_files.h"

namespace {

// Drives the image code through PDF streams built in memory: a stream is decoded to samples, the
// samples are encoded again or painted under page-space marks, and the outcome is compared byte by
// byte or within a JPEG tolerance. The fixture owns one empty document that new streams and
// indirect objects go into, and gtest builds a fresh fixture for every test, so no objects carry
// over. The free helpers make known samples, compress them and read back the stored bytes. The
// early tests settle decoding and encoding, which the later painting and redaction tests then use
// to check their own results.
class PixelsTest : public ::testing::Test {
 protected:
  ObjectDocument document = new_pdf_document();
  QPDF& qpdf() { return document.qpdf(); }

  // An image stream with the dictionary text and the stored data, filters
  // as the dictionary names them.
  QPDFObjectHandle stream(const std::string& dict, const std::string& data) {
    // The data goes in exactly as given and the dictionary keys are added afterwards, so a caller
    // naming a "/Filter" has to pass data already encoded that way.
    QPDFObjectHandle object = qpdf().newStream(data);
    // Parsing without a document cannot resolve indirect references, so text like "5 0 R" does not
    // work here. Tests that need a "/SMask" or "/Mask" stream set it with replaceKey afterwards.
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(dict);
    for (auto [key, value] : parsed.ditems()) object.getDict().replaceKey(key, value);
    return object;
  }
  QPDFObjectHandle object(const std::string& text) { return qpdf().makeIndirectObject(QPDFObjectHandle::parse(text)); }
};

// compressBound gives the worst-case size for the buffer; compress2 then overwrites size with the
// length really used, and the resize drops the unused tail. Without it the stream would end in
// stray zero bytes.
std::string deflate(const std::string& data, int level = 9) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), level);
  out.resize(size);
  return out;
}

// Returns the bytes as they lie in the stream, before any filter is undone. The length is passed
// along, so zero bytes inside the data survive.
std::string stored(QPDFObjectHandle stream) {
  auto buffer = stream.getRawStreamData();
  return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

// An empty result stands for no filter, but an array of filters gives it too.
std::string filter_of(QPDFObjectHandle stream) {
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  return filter.isName() ? filter.getName() : "";
}

// A gradient, so that JPEG and Flate have something to keep.
Bytes gradient(uint32_t width, uint32_t height, uint32_t components) {
  Bytes samples;
  // Rows come first, then pixels, then interleaved components, the order the decoder returns. The
  // pixel x 1, y 2 has 8 + 6 + 50 = 64 as its second component. Sums above 255 wrap, so wide
  // gradients also contain sharp edges.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < components; ++c) samples.push_back(static_cast<uint8_t>((x * 8 + y * 3 + c * 50) & 0xFF));
  return samples;
}

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(PixelsTest, ColorSpaceComponents) {
  object("<< /N 3 >>");  // keeps object numbers apart from the streams below
  QPDFObjectHandle icc3 = stream("<< /N 3 >>", "");
  QPDFObjectHandle icc2 = stream("<< /N 2 >>", "");
  QPDFObjectHandle icc_real = stream("<< /N 4.0 >>", "");
  QPDFObjectHandle names = object("[/A /B]");
  // An empty optional means that no usable component count exists. Short inline-image names count
  // like the full ones, "/Indexed" and "/Separation" have one component whatever their base space,
  // and "/DeviceN" has as many as its name array, which may be an indirect object.
  const struct {
    QPDFObjectHandle space;
    std::optional<uint64_t> components;
  } cases[] = {
      {QPDFObjectHandle::parse("/DeviceGray"), 1},
      {QPDFObjectHandle::parse("/I"), 1},
      {QPDFObjectHandle::parse("/RGB"), 3},
      {QPDFObjectHandle::parse("/Lab"), 3},
      {QPDFObjectHandle::parse("/CMYK"), 4},
      {QPDFObjectHandle::parse("/Pattern"), std::nullopt},
      {QPDFObjectHandle::parse("[/DeviceRGB]"), 3},
      {QPDFObjectHandle::parse("[/Pattern]"), std::nullopt},
      {QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1 <000000FFFFFF>]"), 1},
      {QPDFObjectHandle::parse("[/Separation /Spot /DeviceCMYK null]"), 1},
      {QPDFObjectHandle::parse("[/DeviceN [/A /B /C] /DeviceCMYK null]"), 3},
      {QPDFObjectHandle::parse("[/DeviceN [] /DeviceCMYK null]"), std::nullopt},
      {QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/DeviceN"), names}), 2},
      {QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc3}), 3},
      {QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc2}), std::nullopt},
      {QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc_real}), 4},
      {QPDFObjectHandle::parse("[/ICCBased]"), std::nullopt},
      {QPDFObjectHandle::parse("[]"), std::nullopt},
      {QPDFObjectHandle::parse("[1 /DeviceRGB]"), std::nullopt},
      {QPDFObjectHandle::newNull(), std::nullopt},
  };
  for (const auto& c : cases) {
    // The loop variable is const, so its handle is as well. The copy is a non-const handle to the
    // same object.
    QPDFObjectHandle space = c.space;
    EXPECT_EQ(color_space_components(space), c.components) << space.unparse();
  }
}

TEST_F(PixelsTest, FlateImagesRoundTripAndChooseCompressionBySize) {
  const Bytes samples = gradient(40, 30, 3);
  QPDFObjectHandle image = stream("<< /Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8 /Filter /FlateDecode /Decode [0 1 0 1 0 1] >>",
                                  deflate(text_of(samples)));
  auto decoded = decode_image(qpdf(), image);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->samples, samples);
  EXPECT_EQ(decoded->components, 3u);
  EXPECT_FALSE(decoded->from_jpeg);

  // The flag asks for lossless output instead of JPEG. The source dictionary serves as the
  // template, which is how "/Decode" reaches the new stream, while "/Filter" and "/Length" have to
  // describe the new data.
  auto encoded = encode_image_stream(qpdf(), image.getDict(), *decoded, false, 0);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(filter_of(*encoded), "/FlateDecode");
  EXPECT_EQ(encoded->getDict().getKey("/Decode").unparse(), "[ 0 1 0 1 0 1 ]");
  EXPECT_EQ(encoded->getDict().getKey("/Length").getIntValue(), static_cast<long long>(stored(*encoded).size()));
  auto again = decode_image(qpdf(), *encoded);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->samples, samples);

  // Four random-looking bytes do not compress by 20: stored as they are.
  DecodedImage tiny{{0x13, 0x57, 0x9B, 0xDF}, 2, 2, 1, false, false, 8};
  // The template names a JPEG filter on purpose: the output must not inherit it, or readers would
  // take raw bytes for a JPEG. Zlib framing alone takes 6 bytes, more than the 4 bytes of samples.
  auto plain = encode_image_stream(qpdf(), QPDFObjectHandle::parse("<< /ColorSpace /DeviceGray /Filter /DCTDecode >>"),
                                   tiny, false, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(filter_of(*plain), "");
  EXPECT_EQ(stored(*plain), "\x13\x57\x9B\xDF");
}

TEST_F(PixelsTest, FlateDataBeyondTheImageSizeIsRefusedWhileDecoding) {
  // One byte a pixel makes a row 100 bytes and the image 10,000, so the lengths below are an exact
  // fit, one row more, far too much and one byte too few.
  const std::string dict = "<< /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>";
  EXPECT_TRUE(decode_image(qpdf(), stream(dict, deflate(std::string(10'000, 'a')))));
  // One spare row is tolerated, as some writers pad the last row.
  EXPECT_TRUE(decode_image(qpdf(), stream(dict, deflate(std::string(10'100, 'a')))));
  // A small stream that inflates to 16 MiB is stopped at the image's size.
  EXPECT_FALSE(decode_image(qpdf(), stream(dict, deflate(std::string(16 << 20, 'a'), 1))));
  // Too short, damaged.
  EXPECT_FALSE(decode_image(qpdf(), stream(dict, deflate(std::string(9'999, 'a')))));
  EXPECT_FALSE(decode_image(qpdf(), stream(dict, "not flate at all")));
}

TEST_F(PixelsTest, UnsupportedImagesGiveNoResult) {
  // Sixteen bytes are exactly a 4 x 4 gray image of 8 bits, so for most entries the refusal comes
  // from the dictionary and not from a lack of data.
  const std::string ok_data(16, '\0');
  const char* refused[] = {
      "<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode >>",
      "<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JBIG2Decode >>",
      "<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/ASCIIHexDecode /CCITTFaxDecode] >>",
      "<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 3 >>",
      "<< /Width 4 /Height 4 /BitsPerComponent 8 >>",
      "<< /Width 4 /Height 4 /ColorSpace /Pattern /BitsPerComponent 8 >>",
      "<< /Width 0 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
      "<< /Width -4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
      "<< /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
      "<< /Width (4) /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
      "<< /Width 5 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",  // 16 bytes are too few
      "<< /Width 20000 /Height 10001 /ImageMask true >>",
  };
  for (const char* dict : refused) EXPECT_FALSE(decode_image(qpdf(), stream(dict, ok_data))) << dict;

  // Real numbers are accepted and cut down to integers. Rounding 4.9 up to 5 would need 20 bytes
  // and fail on these 16.
  auto real_size = decode_image(qpdf(), stream("<< /Width 4.9 /Height 4 /ColorSpace /G /BitsPerComponent 8.0 >>", ok_data));
  ASSERT_TRUE(real_size);
  EXPECT_EQ(real_size->width, 4u);
  // A stencil mask has one bit a pixel whatever "/BitsPerComponent" says. Its rows take one byte
  // here, so 4 bytes are enough and the surplus of unfiltered data is accepted.
  auto mask = decode_image(qpdf(), stream("<< /Width 4 /Height 4 /ImageMask true /BitsPerComponent 8 >>", ok_data));
  ASSERT_TRUE(mask);
  EXPECT_TRUE(mask->image_mask);
  EXPECT_EQ(mask->bits, 1);
  EXPECT_EQ(mask->components, 1u);
}

TEST_F(PixelsTest, ThePixelLimitIsTwoHundredMillion) {
  // 20,000 x 10,000 one-bit mask: 25 MB of samples, a few kilobytes stored.
  const std::string data = deflate(std::string(2'500 * 10'000, '\xFF'), 1);
  // 20,000 x 10,000 is exactly 200,000,000 pixels, so the limit itself is still allowed; the next
  // case has 200,020,000.
  EXPECT_TRUE(decode_image(qpdf(), stream("<< /Width 20000 /Height 10000 /ImageMask true /Filter /FlateDecode >>", data)));
  EXPECT_FALSE(decode_image(qpdf(), stream("<< /Width 20000 /Height 10001 /ImageMask true /Filter /FlateDecode >>", data)));
}

TEST_F(PixelsTest, JpegImagesDecodeStayJpegAndRefuseWhatTheyCannotBe) {
  const Bytes samples = gradient(32, 16, 3);
  auto jpeg = encode_jpeg(samples, 32, 16, JpegInput::rgb, {.quality = 95, .fitted_huffman_tables = true});
  ASSERT_TRUE(jpeg);
  const std::string data = text_of(*jpeg);
  // The dictionary claims 1 bit, yet JPEG data is decoded to 8-bit samples, so the claim must not
  // reach the decoded image.
  auto decoded = decode_image(
      qpdf(), stream("<< /Width 32 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 1 /Filter /DCTDecode >>", data));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->from_jpeg);
  EXPECT_EQ(decoded->bits, 8);
  ASSERT_EQ(decoded->samples.size(), samples.size());
  // JPEG is lossy, and the wrapped gradient has hard edges that it reproduces worst, hence the
  // wide tolerance. The size is asserted first so that the index stays in range.
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(decoded->samples[i], samples[i], 24) << i;

  // The colour space decides the sample layout: the same three-component file read as gray gives
  // one sample a pixel, 512 instead of 1,536.
  auto gray = decode_image(qpdf(), stream("<< /Width 32 /Height 16 /ColorSpace /DeviceGray /Filter /DCT >>", data));
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->samples.size(), 32u * 16u);

  // The data is a valid JPEG throughout, so these refusals come from the dictionary: four
  // components from an RGB file, a filter chain, a stencil mask, a height that differs from the
  // file's, and no colour space.
  const char* refused[] = {
      "<< /Width 32 /Height 16 /ColorSpace /DeviceCMYK /Filter /DCTDecode >>",
      "<< /Width 32 /Height 16 /ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode] >>",
      "<< /Width 32 /Height 16 /ImageMask true /Filter /DCTDecode >>",
      "<< /Width 32 /Height 17 /ColorSpace /DeviceRGB /Filter /DCTDecode >>",
      "<< /Width 32 /Height 16 /Filter /DCTDecode >>",
  };
  for (const char* dict : refused) EXPECT_FALSE(decode_image(qpdf(), stream(dict, data))) << dict;
  // Forty bytes end long before the picture data does, so a truncated file must give no image
  // rather than a partly filled one.
  EXPECT_FALSE(decode_image(qpdf(), stream("<< /Width 32 /Height 16 /ColorSpace /DeviceRGB /Filter /DCTDecode >>",
                                           data.substr(0, 40))));

  auto encoded = encode_image_stream(qpdf(), QPDFObjectHandle::parse("<< /ColorSpace /DeviceRGB >>"), *decoded, true, 92);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(filter_of(*encoded), "/DCTDecode");
  // Every JPEG file starts with these two bytes, the start-of-image marker.
  EXPECT_EQ(stored(*encoded).substr(0, 2), "\xFF\xD8");
  // Too wide for a JPEG: no Flate fallback.
  DecodedImage wide{Bytes(65'536 * 3), 65'536, 1, 3, true, false, 8};
  // JPEG stores the width in 16 bits, at most 65,535, and this image is one pixel wider. The
  // caller gets no stream and has to handle that.
  EXPECT_FALSE(encode_image_stream(qpdf(), QPDFObjectHandle::newDictionary(), wide, true, 92));
}

// The frame header's marker and component count.
std::pair<uint8_t, int> jpeg_frame(const std::string& data) {
  // Starts behind the two-byte start marker and hops from segment to segment. A segment is 0xFF,
  // the marker and a big-endian length that counts its own two bytes, so one at 2 with length 16
  // puts the next at 2 + 2 + 16 = 20. In a frame header the component count is at offset 9, after
  // precision, height and width; the loop bound keeps that offset readable. Without a frame header
  // the result is {0, 0}.
  for (size_t at = 2; at + 10 < data.size();) {
    const auto marker = static_cast<uint8_t>(data[at + 1]);
    const size_t length = static_cast<uint8_t>(data[at + 2]) * 256u + static_cast<uint8_t>(data[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC2) return {marker, static_cast<uint8_t>(data[at + 9])};
    at += 2 + length;
  }
  return {0, 0};
}

TEST_F(PixelsTest, JpegOutputIsBaselineWithTablesFittedToTheImage) {
  // Noisy gray samples, as a scan has: the fitted tables pay off there.
  Bytes samples = gradient(256, 128, 1);
  // A fixed seed makes the noise the same on every run.
  uint32_t seed = 7;
  for (auto& sample : samples) {
    // Unsigned overflow wraps by definition, so this step is well defined. From 7 it gives
    // 3,429,651,764.
    seed = seed * 1'103'515'245u + 12'345u;
    // Adds noise from -20 to 20. The remainder is cast to int before 20 is taken off, since
    // unsigned arithmetic would wrap below zero. The first seed gives 52,332 % 41 = 16, so -4; the
    // first sample is 0 and the clamp keeps it there.
    sample = static_cast<uint8_t>(std::clamp<int>(sample + static_cast<int>((seed >> 16) % 41) - 20, 0, 255));
  }
  auto fitted = encode_jpeg(samples, 256, 128, JpegInput::gray, {.quality = 72, .fitted_huffman_tables = true});
  ASSERT_TRUE(fitted);
  const std::string ours = text_of(*fitted);
  const std::string standard = encode_standard_jpeg(samples, 256, 128, 1, 72);
  EXPECT_LT(ours.size(), standard.size());
  EXPECT_EQ(jpeg_frame(ours), (std::pair<uint8_t, int>{0xC0, 1}));  // baseline, one gray component

  // Only the entropy coding differs: both decode to the same pixels.
  const Bytes standard_bytes(standard.begin(), standard.end());
  EXPECT_EQ(decode_jpeg_samples(*fitted, 256, 128, true), decode_jpeg_samples(standard_bytes, 256, 128, true));

  // An RGB image is written with three components, a gray image through
  // encode_image_stream with one.
  auto rgb = encode_jpeg(gradient(32, 32, 3), 32, 32, JpegInput::rgb, {.quality = 72, .fitted_huffman_tables = true});
  ASSERT_TRUE(rgb);
  EXPECT_EQ(jpeg_frame(text_of(*rgb)), (std::pair<uint8_t, int>{0xC0, 3}));
  const DecodedImage gray{gradient(32, 32, 1), 32, 32, 1, false, false, 8};
  // The image did not come from a JPEG, yet JPEG is written: the flag passed here decides, not
  // from_jpeg.
  auto stream = encode_image_stream(qpdf(), QPDFObjectHandle::parse("<< /ColorSpace /DeviceGray >>"), gray, true, 72);
  ASSERT_TRUE(stream);
  EXPECT_EQ(jpeg_frame(stored(*stream)), (std::pair<uint8_t, int>{0xC0, 1}));
}

TEST_F(PixelsTest, FillSamplesFollowTheColorSpaceAndDecode) {
  const RgbColor white{1, 1, 1}, black{0, 0, 0};
  // The values are samples, width, height, components, from_jpeg, image_mask and bits. The samples
  // stay empty because the fill depends on the format and the dictionary, not on existing pixels.
  const DecodedImage gray{{}, 1, 1, 1, false, false, 8};
  const DecodedImage rgb{{}, 1, 1, 3, false, false, 8};
  const DecodedImage cmyk{{}, 1, 1, 4, false, false, 8};
  const DecodedImage rgb16{{}, 1, 1, 3, false, false, 16};
  const DecodedImage mask{{}, 1, 1, 1, false, true, 1};
  // Fills are scaled to the sample range and rounded, so 0.5 becomes 127.5 and then 128. An
  // inverted "/Decode" turns black into 255. CMYK moves the common dark part into the last
  // component: black is {0, 0, 0, 255}, red {0, 255, 255, 0}. "/CalGray" and "/Indexed" get 0 even
  // for white. A stencil mask gets the value that leaves a pixel unpainted, 1 normally and 0 under
  // "/Decode [1 0]".
  const struct {
    const char* dict;
    const DecodedImage& image;
    RgbColor fill;
    std::vector<uint16_t> samples;
  } cases[] = {
      {"<< /ColorSpace /DeviceGray >>", gray, white, {255}},
      {"<< /ColorSpace [/CalGray << >>] >>", gray, white, {0}},
      {"<< /ColorSpace [/ICCBased << /N 1 >>] >>", gray, white, {255}},
      {"<< /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] >>", gray, white, {0}},
      {"<< /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0] >>", rgb, black, {255, 255, 255}},
      {"<< /ColorSpace /DeviceRGB >>", rgb, RgbColor{1, 0.5f, 0}, {255, 128, 0}},
      {"<< /ColorSpace /DeviceRGB >>", rgb16, RgbColor{1, 0, 0}, {65535, 0, 0}},
      {"<< /ColorSpace /DeviceCMYK >>", cmyk, RgbColor{1, 0, 0}, {0, 255, 255, 0}},
      {"<< /ColorSpace /DeviceCMYK >>", cmyk, black, {0, 0, 0, 255}},
      {"<< /ImageMask true >>", mask, black, {1}},
      {"<< /ImageMask true /Decode [1 0] >>", mask, black, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_fill_samples(QPDFObjectHandle::parse(c.dict), c.image, c.fill), c.samples) << c.dict;
  }
}

TEST_F(PixelsTest, PaintingCoversPixelsWhoseCentreIsWithinHalfAPixelOfTheMark) {
  // A 10 x 10 gray image drawn over the page square 100..200: one pixel is
  // 10 points, row 0 at the top.
  const AffineMatrix ctm{100, 0, 0, 100, 100, 100};
  DecodedImage image{Bytes(100, 0), 10, 10, 1, false, false, 8};
  // The mark 126..134 x 186..189 covers parts of columns 2 (120..130) and 3
  // and of row 1 (180..190); grown by half a pixel (5) it holds the centres
  // of columns 2 and 3 (125, 135) and of row 1 (185), not those of row 0
  // (195) or column 4 (145).
  const MarkRect mark{126, 186, 134, 189};
  // Grown by 5 points, the mark is 121..139 x 181..194, which the centre 195 of row 0 misses by
  // one point.
  paint_marks_into_pixels(image, ctm, std::span(&mark, 1), std::vector<uint16_t>{255});
  for (uint64_t y = 0; y < 10; ++y) {
    for (uint64_t x = 0; x < 10; ++x) {
      const bool covered = (x == 2 || x == 3) && y == 1;
      EXPECT_EQ(image.samples[y * 10 + x], covered ? 255 : 0) << x << "," << y;
    }
  }

  // A singular matrix paints nothing.
  DecodedImage untouched{Bytes(100, 0), 10, 10, 1, false, false, 8};
  // The determinant is 100 * 0 - 0 * 200 = 0, so the matrix has no inverse and page points cannot
  // be traced back to pixels.
  paint_marks_into_pixels(untouched, AffineMatrix{100, 0, 200, 0, 0, 0}, std::span(&mark, 1), std::vector<uint16_t>{255});
  EXPECT_EQ(untouched.samples, Bytes(100, 0));
}

TEST_F(PixelsTest, PaintingWritesPackedAndWideSamplesInPlace) {
  // 4 pixels a row, 2 bits each, one byte a row; a flipped, rotated ctm.
  const AffineMatrix ctm{0, -4, 4, 0, 0, 4};  // u runs down the page, v to the right
  // The first pixel of a row sits in the top bits, so this byte holds the values 0, 1, 2, 3 from
  // left to right.
  DecodedImage packed{Bytes{0b00011011, 0b00011011, 0b00011011, 0b00011011}, 4, 4, 1, false, false, 2};
  // The page point (x, y) is u = (4 - y) / 4, v = x / 4: cover v in 0.5..1
  // (rows 0, 1) and u in 0..0.25 (column 0).
  const MarkRect mark{2.2f, 3.2f, 3.8f, 3.8f};
  // Half a pixel is 0.5 here, so the mark grows to 1.7..4.3 x 2.7..4.3. Rows 0 and 1 have their
  // centres at x 3.5 and 2.5, row 2 at 1.5; column 0 has its centre at y 3.5, column 1 at 2.5.
  paint_marks_into_pixels(packed, ctm, std::span(&mark, 1), std::vector<uint16_t>{2});
  // The top two bits change from 00 to 10 in the first two rows; the other three pixels sharing
  // those bytes must keep their values.
  EXPECT_EQ(packed.samples, (Bytes{0b10011011, 0b10011011, 0b00011011, 0b00011011}));

  DecodedImage wide{Bytes(2 * 2 * 3 * 2, 0), 2, 2, 3, false, false, 16};
  const MarkRect whole{0, 0, 1, 1};
  paint_marks_into_pixels(wide, AffineMatrix{1, 0, 0, 1, 0, 0}, std::span(&whole, 1),
                          std::vector<uint16_t>{0x1234, 0xABCD});  // fewer samples than components
  // 16-bit samples are stored high byte first, as PDF requires.
  EXPECT_EQ(wide.samples[0], 0x12);
  EXPECT_EQ(wide.samples[1], 0x34);
  EXPECT_EQ(wide.samples[2], 0xAB);
  EXPECT_EQ(wide.samples[3], 0xCD);
  // This is the high byte of the third component, for which no fill value was passed.
  EXPECT_EQ(wide.samples[4], 0);
}

TEST_F(PixelsTest, RedactedImagesCarryPaintedMasks) {
  // A 4 x 4 red image with a half-transparent soft mask, drawn over 0..4.
  QPDFObjectHandle smask = stream("<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", std::string(16, '\x80'));
  QPDFObjectHandle image = stream("<< /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true "
                                  "/Mask [0 0 0 0 0 0] >>",
                                  std::string(48, '\0'));
  image.getDict().replaceKey("/SMask", smask);
  const AffineMatrix ctm{4, 0, 0, 4, 0, 0};
  // A pixel is one unit and row 0 lies at y 3..4. Grown by 0.5 the mark reaches x 2.4 and down to
  // y 1.6, so it takes in the centres 0.5 and 1.5 across and 3.5 and 2.5 down, but not the next
  // ones.
  const MarkRect mark{0.1f, 2.1f, 1.9f, 3.9f};  // top-left 2 x 2 pixels
  auto redacted = redact_image_pixels(qpdf(), std::span(&mark, 1), RgbColor{0, 0, 1}, image, ctm);
  ASSERT_TRUE(redacted);
  // The painted soft mask is handed back separately, so the new image must not still point to the
  // old one. A colour-key "/Mask" is an array with no pixels to paint and stays in the dictionary.
  EXPECT_FALSE(redacted->image.getDict().hasKey("/SMask"));
  EXPECT_EQ(redacted->image.getDict().getKey("/Mask").unparse(), "[ 0 0 0 0 0 0 ]");
  EXPECT_TRUE(redacted->image.getDict().getKey("/Interpolate").getBoolValue());
  EXPECT_FALSE(redacted->mask);
  ASSERT_TRUE(redacted->soft_mask);
  auto pixels = decode_image(qpdf(), redacted->image);
  auto alpha = decode_image(qpdf(), *redacted->soft_mask);
  ASSERT_TRUE(pixels && alpha);
  for (uint64_t y = 0; y < 4; ++y) {
    for (uint64_t x = 0; x < 4; ++x) {
      const bool covered = x < 2 && y < 2;
      // Offset 2 picks the blue component, the one the fill colour sets to 1.
      EXPECT_EQ(pixels->samples[(y * 4 + x) * 3 + 2], covered ? 255 : 0);
      // Covered pixels become fully opaque, or the mark would show half-transparent; the rest keep
      // their 0x80.
      EXPECT_EQ(alpha->samples[y * 4 + x], covered ? 255 : 0x80);
    }
  }
  // The original is untouched.
  EXPECT_EQ(stored(image), std::string(48, '\0'));
  EXPECT_EQ(image.getDict().getKey("/SMask").getObjGen(), smask.getObjGen());

  // A stencil mask under "/Mask" is painted 0 and replaced.
  QPDFObjectHandle stencil = stream("<< /Width 4 /Height 4 /ImageMask true >>", std::string(4, '\xFF'));
  QPDFObjectHandle masked = stream("<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", std::string(16, '\0'));
  masked.getDict().replaceKey("/Mask", stencil);
  auto with_mask = redact_image_pixels(qpdf(), std::span(&mark, 1), RgbColor{}, masked, ctm);
  ASSERT_TRUE(with_mask && with_mask->mask);
  EXPECT_FALSE(with_mask->image.getDict().hasKey("/Mask"));
  auto stencil_after = decode_image(qpdf(), *with_mask->mask);
  ASSERT_TRUE(stencil_after);
  // A row is four pixels in the top half of one byte. Clearing the first two turns 0xFF into 0x3F,
  // and a 0 in an explicit mask means the image is shown there, so the mark stays visible.
  EXPECT_EQ(stencil_after->samples[0], 0x3F);

  // A soft mask that does not decode (no colour space), or a mask that is no
  // stream, makes the image unredactable.
  QPDFObjectHandle bad_smask = stream("<< /Width 4 /Height 4 /BitsPerComponent 8 >>", std::string(16, '\0'));
  QPDFObjectHandle with_bad = stream("<< /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", std::string(16, '\0'));
  with_bad.getDict().replaceKey("/SMask", bad_smask);
  EXPECT_FALSE(redact_image_pixels(qpdf(), std::span(&mark, 1), RgbColor{}, with_bad, ctm));
  QPDFObjectHandle not_stream = object("<< /Foo 1 >>");
  // With the undecodable soft mask gone, the refusal below can come from "/Mask" alone.
  with_bad.getDict().removeKey("/SMask");
  with_bad.getDict().replaceKey("/Mask", not_stream);
  EXPECT_FALSE(redact_image_pixels(qpdf(), std::span(&mark, 1), RgbColor{}, with_bad, ctm));
}

TEST_F(PixelsTest, JpegImagesStayJpegAfterRedaction) {
  const Bytes samples = gradient(16, 16, 3);
  auto jpeg = encode_jpeg(samples, 16, 16, JpegInput::rgb, {.quality = 95, .fitted_huffman_tables = true});
  ASSERT_TRUE(jpeg);
  QPDFObjectHandle image = stream("<< /Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
                                  text_of(*jpeg));
  // The mark covers the whole image, so the result is one flat colour with no edge for JPEG to
  // blur.
  const MarkRect mark{0, 0, 16, 16};
  auto redacted = redact_image_pixels(qpdf(), std::span(&mark, 1), RgbColor{}, image, AffineMatrix{16, 0, 0, 16, 0, 0});
  ASSERT_TRUE(redacted);
  EXPECT_EQ(filter_of(redacted->image), "/DCTDecode");
  auto pixels = decode_image(qpdf(), redacted->image);
  ASSERT_TRUE(pixels);
  // Black need not come back as exactly 0 after lossy coding, so a deviation of up to 3 is
  // allowed.
  for (uint8_t sample : pixels->samples) ASSERT_LE(sample, 3);
}

}  // namespace
