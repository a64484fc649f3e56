// Image files to a new PDF through the driver: JPEG bytes kept as they are,
// PNG alpha as a soft mask, EXIF orientation, page sizes, and the refusals
// of files that are not images the job reads.

#include <gtest/gtest.h>

#include "pdf/convert/topdf/images_pdf.h"
#include "pdf/convert/topdf/prepared_image.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/qpdf_inspect.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// What one run gave back: the direct answer to the start command, and the events of channel 1 in
// the order received. A job refused at the start has an error in the reply and no events.
struct Conversion {
  DriverJson reply;
  std::vector<DriverJson> events;
};

// Runs one conversion in a driver of its own. The start request names channel 1 for its events,
// and the wait request that follows names the same channel, so the job's events are collected
// before the run is read.
Conversion convert(const std::vector<fs::path>& images, const fs::path& output, DriverJson page_size = nullptr) {
  // Made an array up front, so that no images is sent as an empty list and not as null.
  DriverJson list = DriverJson::array();
  for (const auto& image : images) list.push_back(image.string());
  DriverJson args = {{"images", list}, {"path", output.string()}, {"onEvent", {{"__channel", 1}}}};
  // The key is left out altogether when no size is given, which lets the command's own default
  // apply.
  if (!page_size.is_null()) args["pageSize"] = page_size;
  const auto run = run_driver({request("start", "pdf_images_to_pdf_start", args),
                               {{"cmd", "@wait"}, {"args", {{"channel", 1}}}}});
  Conversion conversion{run.reply("start"), {}};
  conversion.events = run.channel_events(1);
  return conversion;
}

// Reduces a run to how it ended: the error code of a failed job, otherwise the type of the last
// event, such as "done". The empty case comes first because back() needs an element.
std::string final_code(const Conversion& conversion) {
  if (conversion.events.empty()) return "no events";
  const auto& last = conversion.events.back();
  return last["type"] == "failed" ? last["code"].get<std::string>() : last["type"].get<std::string>();
}

// An APP1 "Exif" segment holding one Orientation entry (big-endian TIFF).
std::string exif_segment(uint8_t orientation) {
  // The header says big-endian, with the directory at offset 8. The directory has 1 entry: tag
  // 0x0112, type 3 (16-bit), count 1. The value sits at the left of a four-byte field, so a zero
  // byte goes before the orientation and two after it. Four zero bytes then say that no further
  // directory follows. Lengths are explicit because the literals contain NULs.
  const std::string tiff = std::string("MM\0\x2A\0\0\0\x08", 8) + std::string("\0\x01", 2) +
                           std::string("\x01\x12\0\x03\0\0\0\x01\0", 9) + static_cast<char>(orientation) +
                           std::string("\0\0", 2) + std::string("\0\0\0\0", 4);
  const std::string data = std::string("Exif\0\0", 6) + tiff;
  // A segment's length counts its own two bytes but not the marker: 6 + 26 bytes of data give 34,
  // written high byte first.
  const size_t length = data.size() + 2;
  return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + data;
}

// The first two bytes are the start-of-image marker, which has to stay in front. The JPEG must
// have at least those two bytes, or substr throws.
std::string with_segment_after_soi(const std::string& jpeg, const std::string& segment) {
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// A WebP file whose lossless header claims width x height; no picture data.
std::string webp_claiming_size(uint32_t width, uint32_t height) {
  // Width and height are stored less one, in 14 bits each, so both must lie in 1 to 16384. For
  // 16383 x 16383 each field is 0x3FFE and the word is 0x0FFFBFFE, stored below with its low byte
  // first.
  const uint32_t bits = (width - 1) | ((height - 1) << 14);
  // 0x2F is the signature byte that opens lossless WebP data.
  std::string vp8l = "\x2F";
  for (int i = 0; i < 4; ++i) vp8l += static_cast<char>((bits >> (8 * i)) & 0xFF);
  vp8l += std::string(8, '\0');
  auto le32 = [](uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string chunk = "VP8L" + le32(static_cast<uint32_t>(vp8l.size())) + vp8l;
  // The RIFF size covers the "WEBP" tag and the chunk, but not the eight bytes before them.
  return "RIFF" + le32(static_cast<uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// A picture in one colour whose first pixel alone takes the given alpha. Passing 255 makes it
// wholly opaque while the file still has an alpha channel.
std::string rgba_png(uint32_t width, uint32_t height, uint8_t alpha_of_first) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  // PNG colour type 6 is RGB with alpha, four samples a pixel.
  recipe.color_type = 6;
  for (uint32_t i = 0; i < width * height; ++i) {
    recipe.samples.insert(recipe.samples.end(), {200, 30, 30, static_cast<uint8_t>(i == 0 ? alpha_of_first : 255)});
  }
  return encode_test_png(recipe);
}

}  // namespace

TEST(ImagesToPdf, JpegIsEmbeddedByteForByte) {
  const fs::path dir = fresh_test_dir("images-to-pdf-jpeg");
  const std::string jpeg = encode_test_jpeg(640, 480, 20, 120, 200);
  const fs::path photo = write_fixture(dir / "photo.JPG", jpeg);
  // The output is named without an extension, and the job is expected to write out.pdf.
  const auto conversion = convert({photo}, dir / "out");
  const fs::path output = dir / "out.pdf";
  ASSERT_TRUE(conversion.reply.contains("ok")) << conversion.reply.dump();
  ASSERT_EQ(conversion.events.size(), 3u);
  EXPECT_EQ(conversion.events[0].dump(), R"({"type":"progress","done":0,"total":1})");
  EXPECT_EQ(conversion.events[1].dump(), R"({"type":"progress","done":1,"total":1})");
  EXPECT_EQ(conversion.events[2]["outputs"], DriverJson::array({output.string()}));

  const auto check = run_qpdf_tool("--check " + shell_quote(output));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  // With -j, pdfimages writes JPEG streams out as they are, so the comparison below is with the
  // bytes stored in the PDF.
  const auto extracted = run_tool("pdfimages -j " + shell_quote(output) + " " + shell_quote(dir / "x"));
  EXPECT_EQ(extracted.exit_code, 0) << extracted.output;
  EXPECT_EQ(read_file_bytes(dir / "x-000.jpg"), jpeg);

  // The JPEG plus one page, its content and the document's few objects.
  const size_t overhead = fs::file_size(output) - jpeg.size();
  EXPECT_LT(overhead, 900u);

  const auto pages = inspect_pages(output);
  ASSERT_EQ(pages.size(), 1u);
  // Landscape A4 (the default), the picture inside the margins.
  EXPECT_EQ(pages[0].media_box, (std::vector<double>{0, 0, 841.89, 595.28}));
  ASSERT_EQ(pages[0].images.size(), 1u);
  EXPECT_EQ(pages[0].images[0].filter, "/DCTDecode");
}

TEST(ImagesToPdf, PngAlphaBecomesSoftMaskOnlyWhenUsed) {
  const fs::path dir = fresh_test_dir("images-to-pdf-png");
  const fs::path clear = write_fixture(dir / "clear.png", rgba_png(8, 8, 0));
  const fs::path opaque = write_fixture(dir / "opaque.png", rgba_png(8, 8, 255));
  const auto conversion = convert({clear, opaque}, dir / "both.pdf", "image");
  ASSERT_EQ(final_code(conversion), "done");
  const fs::path output = dir / "both.pdf";
  EXPECT_EQ(run_qpdf_tool("--check " + shell_quote(output)).exit_code, 0);
  const auto pages = inspect_pages(output);
  ASSERT_EQ(pages.size(), 2u);
  // At 0.75 points a pixel, 8 pixels make 6 points.
  EXPECT_EQ(pages[0].media_box, (std::vector<double>{0, 0, 6, 6}));
  const auto first = run_qpdf_tool("--show-object=3 " + shell_quote(output));
  // Objects: 1 page tree, then the first image's mask (2) and image (3).
  EXPECT_NE(first.output.find("/SMask 2 0 R"), std::string::npos) << first.output;
  const std::string bytes = read_file_bytes(output);
  size_t masks = 0;
  // Searches the raw file, so it counts masks in dictionaries that are written uncompressed. One
  // for two images means the opaque picture got none.
  for (size_t at = bytes.find("/SMask"); at != std::string::npos; at = bytes.find("/SMask", at + 1)) ++masks;
  EXPECT_EQ(masks, 1u);
}

TEST(ImagesToPdf, ExifOrientationTurnsThePage) {
  const fs::path dir = fresh_test_dir("images-to-pdf-exif");
  const fs::path photo =
      write_fixture(dir / "camera.jpg", with_segment_after_soi(encode_test_jpeg(4000, 3000, 90, 90, 90), exif_segment(6)));
  const auto conversion = convert({photo}, dir / "turned.pdf", "image");
  ASSERT_EQ(final_code(conversion), "done");
  const fs::path output = dir / "turned.pdf";
  const auto pages = inspect_pages(output);
  ASSERT_EQ(pages.size(), 1u);
  // 4000 x 3000 pixels are 3000 x 2250 points. Orientation 6 is a quarter turn, so the sides
  // change places.
  EXPECT_EQ(pages[0].media_box, (std::vector<double>{0, 0, 2250, 3000}));
  const auto content = run_qpdf_tool("--show-object=3 --filtered-stream-data " + shell_quote(output));
  // The matrix sends the picture's top left corner (0, 1) to (2250, 3000), the top right of the
  // page, which is a clockwise turn. Object 3 is the content, after the page tree and the image.
  EXPECT_EQ(content.output, "q 0 -3000 2250 0 0 3000 cm /Im0 Do Q");
}

// A 1 x 1 pixel picture would make a page of 0.75 points, a 20000 x 50 one
// a page 15,000 points wide: both beyond the sizes PDF readers accept.
TEST(ImagesToPdf, TinyAndVeryLongPicturesGivePagesReadersAccept) {
  const fs::path dir = fresh_test_dir("images-to-pdf-extremes");
  const fs::path dot = write_fixture(dir / "dot.png", encode_rgb_png(1, 1, {200, 30, 30}));
  const fs::path strip =
      write_fixture(dir / "strip.png", encode_rgb_png(20000, 50, std::vector<uint8_t>(20000 * 50 * 3, 90)));
  const auto conversion = convert({dot, strip}, dir / "extremes.pdf", "image");
  ASSERT_EQ(final_code(conversion), "done");
  const fs::path output = dir / "extremes.pdf";
  EXPECT_EQ(run_qpdf_tool("--check " + shell_quote(output)).exit_code, 0);
  const auto pages = inspect_pages(output);
  ASSERT_EQ(pages.size(), 2u);
  // 0.75 points a side is raised to the minimum of 3.
  EXPECT_EQ(pages[0].media_box, (std::vector<double>{0, 0, 3, 3}));
  // 15000 x 37.5 points are scaled by 0.96 to bring the long side to 14400, which takes the short
  // side to 36.
  EXPECT_EQ(pages[1].media_box, (std::vector<double>{0, 0, 14400, 36}));
  // Objects: 1 page tree, then image, content and page of each picture.
  EXPECT_EQ(run_qpdf_tool("--show-object=3 --filtered-stream-data " + shell_quote(output)).output,
            "q 3 0 0 3 0 0 cm /Im0 Do Q");
  EXPECT_EQ(run_qpdf_tool("--show-object=6 --filtered-stream-data " + shell_quote(output)).output,
            "q 14400 0 0 36 0 0 cm /Im0 Do Q");
  // Poppler reads both pages at their size.
  const auto info = run_tool("pdfinfo -f 1 -l 2 " + shell_quote(output));
  // The leading space keeps the 3 from matching the end of a longer number.
  EXPECT_NE(info.output.find(" 3 x 3 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find(" 14400 x 36 pts"), std::string::npos) << info.output;
}

TEST(ImagesToPdf, RefusedInputsGiveTheirCodes) {
  const fs::path dir = fresh_test_dir("images-to-pdf-refused");
  const fs::path good = write_fixture(dir / "good.png", rgba_png(2, 2, 255));
  struct Case {
    std::string name;
    std::string bytes;  // not written when empty and the name says so
    std::string code;
  };
  // The two huge files claim a large size in their headers but carry no picture data. The
  // truncated JPEG announces a segment of 64 bytes and ends after four of its letters.
  const std::vector<Case> cases = {
      {"picture.gif", "GIF89a", "UNSUPPORTED_IMAGE"},
      {"huge.webp", webp_claiming_size(16383, 16383), "UNSUPPORTED_IMAGE"},
      {"huge.png", png_claiming_size(5000, 5000), "UNSUPPORTED_IMAGE"},
      {"empty.png", "", "UNSUPPORTED_IMAGE"},
      {"text.jpg", "not an image at all", "UNSUPPORTED_IMAGE"},
      {"truncated.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x40JFIF", 10), "UNSUPPORTED_IMAGE"},
      {"missing.png", "-", "FILE_NOT_FOUND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lone "-" marks the file that is not to exist. An empty string is still written, as an
    // empty file.
    if (c.bytes != "-") write_fixture(dir / c.name, c.bytes);
    const fs::path output = dir / (c.name + ".pdf");
    // The good picture comes first, so the job meets the refusal after one usable input and must
    // still leave no output behind.
    const auto conversion = convert({good, dir / c.name}, output);
    EXPECT_EQ(final_code(conversion), c.code);
    EXPECT_FALSE(fs::exists(output));
  }
  const auto none = convert({}, dir / "none.pdf");
  // An empty list is refused in the reply itself, so no job starts and the channel stays silent.
  EXPECT_EQ(none.reply["err"]["code"], "NO_IMAGES");
  EXPECT_TRUE(none.events.empty());
  const auto bad_size = convert({good}, dir / "bad.pdf", "A4");
  // "A4" is not an accepted spelling. This error is a plain string, unlike the object with a code
  // above.
  EXPECT_TRUE(bad_size.reply["err"].is_string());
}

TEST(ImagesToPdfRules, PlacementOnPaper) {
  struct Case {
    uint32_t width;
    uint32_t height;
    uint8_t orientation;
    PageSizeChoice size;
    float page_width;
    float page_height;
    // In the order of the PDF cm operator: a point (x, y) of the unit square lands at (a x + c y +
    // e, b x + d y + f).
    std::array<float, 6> matrix;
  };
  // A margin of 36 points on each side leaves 769.89 x 523.28 of A4. The 1200 x 800 picture is 900
  // x 600 points, and the smaller ratio, about 0.855 from the width, makes both sides fit.
  const float a4_scale = std::min(769.89f / 900, 523.28f / 600);
  const std::vector<Case> cases = {
      {1200, 800, 1, PageSizeChoice::a4, 841.89f, 595.28f,
       {900 * a4_scale, 0, 0, 600 * a4_scale, (841.89f - 900 * a4_scale) / 2, (595.28f - 600 * a4_scale) / 2}},
      {100, 100, 1, PageSizeChoice::letter, 612, 792, {540, 0, 0, 540, 36, 126}},
      {4000, 3000, 6, PageSizeChoice::image, 2250, 3000, {0, -3000, 2250, 0, 0, 3000}},
      {40, 20, 3, PageSizeChoice::image, 30, 15, {-30, 0, 0, -15, 30, 15}},
      // Pages of the picture's size keep within 3 to 14,400 points a side,
      // the picture scaled with the page.
      {1, 1, 1, PageSizeChoice::image, 3, 3, {3, 0, 0, 3, 0, 0}},
      {20000, 50, 1, PageSizeChoice::image, 14400, 36, {14400, 0, 0, 36, 0, 0}},
      {50, 20000, 6, PageSizeChoice::image, 14400, 36, {0, -36, 14400, 0, 0, 36}},
      {2, 5, 1, PageSizeChoice::image, 3, 7.5f, {3, 0, 0, 7.5f, 0, 0}},
      // Too thin for both limits: the longest side allowed, the shape kept,
      // centred on a page 3 points high.
      {100000, 1, 1, PageSizeChoice::image, 14400, 3, {14400, 0, 0, 0.144f, 0, 1.428f}},
  };
  for (const Case& c : cases) {
    const PagePlacement placement = place_picture(c.width, c.height, c.orientation, c.size);
    EXPECT_FLOAT_EQ(placement.page_width, c.page_width);
    EXPECT_FLOAT_EQ(placement.page_height, c.page_height);
    // An absolute tolerance in points, since the expected values are rounded products and many
    // entries are 0.
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(placement.matrix[i], c.matrix[i], 1e-3) << i;
  }
}

TEST(ImagesToPdfRules, JpegColourModels) {
  struct Case {
    uint8_t components;
    bool adobe;
    std::string expected;
    bool decode;
  };
  const std::vector<Case> cases = {
      {1, false, "/ColorSpace /DeviceGray", false},
      {3, false, "/ColorSpace /DeviceRGB", false},
      // CMYK samples are inverted whether or not an Adobe segment says so.
      {4, true, "/ColorSpace /DeviceCMYK", true},
      {4, false, "/ColorSpace /DeviceCMYK", true},
  };
  for (const Case& c : cases) {
    // Frame header only, with no picture data: the colour entries and the size have to come from
    // the headers.
    std::string jpeg = jpeg_frame_only(0xC0, 30, 20, c.components);
    // The literal is split before "Adobe" because the A would otherwise be read as another hex
    // digit of \x0E. The 16 bytes are the marker and a segment of length 14.
    if (c.adobe) jpeg = with_segment_after_soi(jpeg, std::string("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x02", 16));
    auto prepared = prepare_image_bytes({jpeg.begin(), jpeg.end()});
    ASSERT_TRUE(prepared) << prepared.error().code;
    EXPECT_NE(prepared->image.entries.find(c.expected), std::string::npos) << prepared->image.entries;
    // Compares presence with expectation, so an unwanted Decode array fails just as a missing one
    // does. Each "1 0" pair inverts one of the four CMYK components.
    EXPECT_EQ(prepared->image.entries.find("/Decode [1 0 1 0 1 0 1 0]") != std::string::npos, c.decode);
    EXPECT_EQ(prepared->width, 30u);
    EXPECT_EQ(prepared->height, 20u);
  }
  // A grey PNG stays one byte a pixel; a palette with transparency is RGB
  // with a mask.
  PngRecipe grey;
  grey.width = 3;
  grey.height = 1;
  grey.color_type = 0;
  grey.samples = {0, 128, 255};
  const std::string grey_png = encode_test_png(grey);
  auto grey_prepared = prepare_image_bytes({grey_png.begin(), grey_png.end()});
  ASSERT_TRUE(grey_prepared);
  EXPECT_NE(grey_prepared->image.entries.find("/DeviceGray"), std::string::npos);
  // The image data is the plain samples, one byte for each of the three pixels.
  EXPECT_EQ(*grey_prepared->image.data, (Bytes{0, 128, 255}));
  EXPECT_FALSE(grey_prepared->soft_mask);
  PngRecipe palette;
  palette.width = 2;
  palette.height = 1;
  palette.color_type = 3;
  palette.samples = {0, 1};
  palette.palette = {255, 0, 0, 0, 0, 255};
  // Covers the first colour only. The second has no entry and counts as opaque, hence the mask of
  // 0 and 255 below.
  palette.palette_alpha = {0};
  const std::string palette_png = encode_test_png(palette);
  auto palette_prepared = prepare_image_bytes({palette_png.begin(), palette_png.end()});
  ASSERT_TRUE(palette_prepared);
  EXPECT_NE(palette_prepared->image.entries.find("/DeviceRGB"), std::string::npos);
  // Has to hold before the mask is dereferenced on the next line.
  ASSERT_TRUE(palette_prepared->soft_mask);
  EXPECT_EQ(*palette_prepared->soft_mask->data, (Bytes{0, 255}));
}
