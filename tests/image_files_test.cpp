// Reading image files for placing on pages: which files are admitted, how
// their kind and size are found, what PNG decoding yields, and the limits
// that hold before anything large is allocated.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <webp/encode.h>

#include <fstream>

#include "pdf/images/decoded_pixels.h"
#include "pdf/images/image_limits.h"
#include "pdf/images/loaded_image.h"
#include "support/fixtures.h"
#include "support/image_files.h"

namespace fs = std::filesystem;

namespace {

// Folds success and refusal into one string, so a table can hold "ok" beside the error codes and
// compare both with a single check.
std::string error_code(const Result<LoadedImage>& loaded) { return loaded ? "ok" : loaded.error().code; }

// Copies by length, not up to a terminator, so the NUL bytes inside encoded images survive.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Returns a reference into the image, which must outlive it. std::get throws if the content is a
// JPEG, failing the test.
const RgbaPixels& rgba_of(const LoadedImage& image) { return std::get<RgbaPixels>(image.content); }

// A file of exactly size bytes (sparse: no time spent writing zeros).
fs::path sized_file(const fs::path& path, uint64_t size) {
  // truncate() needs an existing file, so an empty one is created first. Growing it makes the
  // added bytes read as zeros.
  std::ofstream(path).close();
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate failed");
  return path;
}

}  // namespace

TEST(ImageFiles, ExtensionAdmitsAndContentDecides) {
  const fs::path dir = fresh_test_dir("image-files-admission");
  const std::string png = encode_rgb_png(2, 1, {255, 0, 0, 0, 0, 255});
  const std::string jpeg = encode_test_jpeg(16, 8, 0, 128, 0);
  write_fixture(dir / "photo.PNG", png);
  write_fixture(dir / "photo.Jpeg", jpeg);
  write_fixture(dir / "jpeg-inside.png", jpeg);
  write_fixture(dir / "png-inside.jpg", png);
  write_fixture(dir / "photo.gif", png);
  write_fixture(dir / "photo", png);
  write_fixture(dir / "empty.png", "");
  // 0xFF is the first byte of a JPEG's two-byte start marker, so the kind check meets a file that
  // ends inside the signature.
  write_fixture(dir / "one-byte.png", "\xFF");
  write_fixture(dir / "text.jpg", "hello, not a picture");
  // The pair sits on either side of the limit: a file of exactly kMaxImageFileBytes is still read,
  // one byte more is not.
  sized_file(dir / "at-limit.png", kMaxImageFileBytes);
  sized_file(dir / "over-limit.png", kMaxImageFileBytes + 1);

  struct Case {
    std::string name;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"photo.PNG", "ok"},
      {"photo.Jpeg", "ok"},
      {"jpeg-inside.png", "ok"},
      {"png-inside.jpg", "ok"},
      {"photo.gif", "UNSUPPORTED_IMAGE"},
      {"photo", "UNSUPPORTED_IMAGE"},
      {"missing.gif", "UNSUPPORTED_IMAGE"},  // the extension is judged before the file is looked at
      {"missing.png", "FILE_NOT_FOUND"},
      {"empty.png", "UNSUPPORTED_IMAGE"},
      {"one-byte.png", "UNSUPPORTED_IMAGE"},
      {"text.jpg", "UNSUPPORTED_IMAGE"},
      {"at-limit.png", "UNSUPPORTED_IMAGE"},  // read whole, then refused for its content
      {"over-limit.png", "FILE_TOO_LARGE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_code(load_image_file(dir / c.name)), c.code) << c.name;
  }

  const auto as_jpeg = load_image_file(dir / "jpeg-inside.png");
  ASSERT_TRUE(as_jpeg);
  // Checked before the std::get calls below, which would throw on the wrong alternative instead of
  // giving a readable failure.
  ASSERT_TRUE(std::holds_alternative<JpegFile>(as_jpeg->content));
  EXPECT_EQ(std::get<JpegFile>(as_jpeg->content).bytes, bytes_of(jpeg));  // kept byte for byte
  EXPECT_EQ(std::get<JpegFile>(as_jpeg->content).components, 3);
  EXPECT_EQ(as_jpeg->width, 16u);
  EXPECT_EQ(as_jpeg->height, 8u);

  const auto as_png = load_image_file(dir / "png-inside.jpg");
  ASSERT_TRUE(as_png);
  // The two RGB pixels, red and blue, each gain an alpha of 255, so six samples become eight
  // bytes.
  EXPECT_EQ(rgba_of(*as_png).pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(ImageFiles, JpegSizeComesFromTheFrameHeader) {
  struct Case {
    uint8_t marker;
    uint16_t width;
    uint16_t height;
    uint8_t components;
    std::string code;
  };
  const std::vector<Case> cases = {
      {0xC0, 8000, 8000, 3, "ok"},  // exactly 64,000,000 pixels
      {0xC0, 8001, 8000, 3, "IMAGE_TOO_LARGE"},
      {0xC2, 640, 480, 1, "ok"},  // progressive
      {0xCF, 10, 20, 4, "ok"},
      {0xC1, 0, 480, 3, "UNSUPPORTED_IMAGE"},
      {0xC0, 640, 0, 3, "UNSUPPORTED_IMAGE"},
      {0xC8, 640, 480, 3, "UNSUPPORTED_IMAGE"},  // not a frame header: no frame at all
  };
  for (const auto& c : cases) {
    const auto loaded = load_image_bytes(bytes_of(jpeg_frame_only(c.marker, c.width, c.height, c.components)));
    ASSERT_EQ(error_code(loaded), c.code) << std::hex << int(c.marker) << std::dec << " " << c.width;
    // A refused image holds no value to look into, so its code is the whole check.
    if (!loaded) continue;
    EXPECT_EQ(loaded->width, c.width);
    EXPECT_EQ(loaded->height, c.height);
    EXPECT_EQ(std::get<JpegFile>(loaded->content).components, c.components);
  }
  // A frame header cut off by the end of the file is no frame header.
  std::string cut = jpeg_frame_only(0xC0, 100, 100);
  // The marker is followed by length 0x0011 = 17, which is 8 fixed bytes plus 3 for each of 3
  // components. Keeping 8 bytes from the marker leaves marker, length, precision, height and half
  // of the width. The explicit 4 is needed because the searched text contains a NUL.
  cut.resize(cut.find(std::string("\xFF\xC0\x00\x11", 4)) + 8);
  EXPECT_EQ(error_code(load_image_bytes(bytes_of(cut))), "UNSUPPORTED_IMAGE");
}

TEST(ImageFiles, PngDecodesToEightBitRgba) {
  struct Case {
    std::string name;
    PngRecipe recipe;
    std::vector<uint8_t> rgba;
  };
  PngRecipe gray{2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200}};
  PngRecipe gray_alpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 128}};
  // Samples are big-endian pairs, 0x1234, 0xABCD and 0xFFFF. Reduced to eight bits they give 0x12,
  // 0xAB and 0xFF.
  PngRecipe rgb16{1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}};
  PngRecipe rgba{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}};
  PngRecipe palette{3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}};
  palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Fewer alphas than colours is legal in PNG. Index 0 gives transparent red, index 1 green with
  // alpha 100, index 2 blue with 255.
  palette.palette_alpha = {0, 100};  // the third entry stays opaque
  // One byte packs four pixels, leftmost in the high bits: 0, 1, 2, 3. Stretching 0..3 to 0..255
  // multiplies by 85, giving 0, 85, 170 and 255.
  PngRecipe gray2bit{4, 1, PNG_COLOR_TYPE_GRAY, 2, {0b00011011}};
  // Nine different values, so a pixel put in the wrong place by an interlace pass shows up in the
  // comparison.
  PngRecipe interlaced{3, 3, PNG_COLOR_TYPE_GRAY, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  interlaced.interlaced = true;
  const std::vector<Case> cases = {
      {"gray", gray, {10, 10, 10, 255, 200, 200, 200, 255}},
      {"gray+alpha", gray_alpha, {50, 50, 50, 128}},
      {"16-bit rgb", rgb16, {0x12, 0xAB, 0xFF, 255}},
      {"rgba", rgba, {1, 2, 3, 4}},
      {"palette+tRNS", palette, {255, 0, 0, 0, 0, 255, 0, 100, 0, 0, 255, 255}},
      {"2-bit gray", gray2bit, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
      {"interlaced", interlaced, {0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255,
                                  5, 5, 5, 255, 6, 6, 6, 255, 7, 7, 7, 255, 8, 8, 8, 255}},
  };
  for (const auto& c : cases) {
    const auto loaded = load_image_bytes(bytes_of(encode_test_png(c.recipe)));
    // The streamed message is evaluated only when the assertion fails, so error() is not asked of
    // a successful result.
    ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message;
    EXPECT_EQ(loaded->width, c.recipe.width) << c.name;
    EXPECT_EQ(loaded->height, c.recipe.height) << c.name;
    EXPECT_EQ(rgba_of(*loaded).pixels, c.rgba) << c.name;
  }
}

TEST(ImageFiles, OversizedOrBrokenPngIsRefusedBeforeItsPixels) {
  // 10^10 pixels claimed by a file of a hundred bytes: refused from the
  // header, long before 40 GB could be asked for.
  EXPECT_EQ(error_code(load_image_bytes(bytes_of(png_claiming_size(100'000, 100'000)))), "IMAGE_TOO_LARGE");
  // One pixel above the 64,000,000 that the JPEG test accepts as 8000 x 8000, here as a single
  // long row.
  EXPECT_EQ(error_code(load_image_bytes(bytes_of(png_claiming_size(64'000'001, 1)))), "IMAGE_TOO_LARGE");

  // Within the limit but short of pixel data: the decoder's own error text.
  const auto missing_data = load_image_bytes(bytes_of(png_claiming_size(10, 10)));
  ASSERT_FALSE(missing_data);
  EXPECT_EQ(missing_data.error().code, "UNSUPPORTED_IMAGE");
  // The message must say more than the code does, which shows that the decoder's text reached the
  // caller.
  EXPECT_NE(missing_data.error().message, "UNSUPPORTED_IMAGE");

  std::string corrupt = encode_rgb_png(4, 4, std::vector<uint8_t>(48, 7));
  // find() gives the chunk type. Its data starts 4 bytes on, so +8 is the fifth data byte, past
  // the two-byte zlib header and inside the compressed stream.
  corrupt[corrupt.find("IDAT") + 8] ^= 0x55;  // damage the compressed data
  const auto damaged = load_image_bytes(bytes_of(corrupt));
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().code, "UNSUPPORTED_IMAGE");

  std::string truncated = encode_rgb_png(4, 4, std::vector<uint8_t>(48, 7));
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(error_code(load_image_bytes(bytes_of(truncated))), "UNSUPPORTED_IMAGE");
}

TEST(ImageFiles, DecodersKeepTheChannelsOfTheFile) {
  // Two pixels of grey and alpha, (1, 2) and (3, 4). decode_png leaves them as two channels, where
  // load_image_bytes would widen them to RGBA.
  PngRecipe gray_alpha{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4}};
  const auto png = decode_png(bytes_of(encode_test_png(gray_alpha)));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->channels, 2);
  EXPECT_EQ(png->samples, (std::vector<uint8_t>{1, 2, 3, 4}));

  // The second alpha is low but not 0, because the WebP encoder may change the colour of fully
  // transparent pixels even in lossless mode.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 40};
  uint8_t* encoded = nullptr;
  // The stride of 8 is two pixels of four bytes. The encoder returns 0 on failure.
  const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 2, 1, 8, &encoded);
  ASSERT_GT(size, 0u);
  // Copied out before WebPFree, because the encoder allocated the buffer and it is gone after that
  // call.
  const std::vector<uint8_t> webp(encoded, encoded + size);
  WebPFree(encoded);
  const auto decoded = decode_webp(webp);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->channels, 4);
  EXPECT_EQ(decoded->samples, rgba);
  // The second argument lowers the size limit to 1, which the 2 x 1 picture exceeds.
  EXPECT_EQ(decode_webp(webp, 1).error().code, "IMAGE_TOO_LARGE");
  // Twelve bytes hold "RIFF", the size and "WEBP", but no chunk with a picture.
  EXPECT_EQ(decode_webp(std::vector<uint8_t>(webp.begin(), webp.begin() + 12)).error().code, "UNSUPPORTED_IMAGE");
}
