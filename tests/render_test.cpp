// Rendering pages and tiles through the headless driver.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"

namespace fs = std::filesystem;

namespace {

using Pixel = std::array<uint8_t, 4>;
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kRed = {255, 0, 0, 255};

// Letter page with a red 50 x 40 box whose top-left corner is at (100, 152)
// in view space.
std::string red_box_letter_pdf() {
  // PDF space counts y upwards from the bottom edge, so the rectangle spans y 600 to 640 on a page
  // 792 units high. Its top in view space is 792 - 640 = 152, and it covers columns 100 to 149 and
  // rows 152 to 191.
  FixturePage page;
  page.extra_content = "1 0 0 rg 100 600 50 40 re f";
  return make_pdf({page});
}

// PNG chunk types in file order.
std::vector<std::string> png_chunks(const std::string& png) {
  std::vector<std::string> types;
  // The chunks start after the eight-byte PNG signature.
  size_t at = 8;
  while (at + 8 <= png.size()) {
    // The length is big-endian. Each char goes through uint8_t first, because a negative char
    // widened directly would set all the higher bits.
    const uint32_t length = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                            (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    types.push_back(png.substr(at + 4, 4));
    // The stored length counts the data alone, so 12 more bytes cover the length field, the type
    // and the checksum. An IHDR with 13 data bytes moves the position from 8 to 33.
    at += 12 + length;
  }
  return types;
}

}  // namespace

// Six requests go through one driver run, and each rendered image is read back from a file named
// after its request id. The raw full-page reply is checked against known pixels first and then
// serves as the reference for the PNG and both tiles.
TEST(Render, LetterPageAsRawRgbaAndPngAndTiles) {
  const fs::path dir = fresh_test_dir("render-letter");
  const fs::path file = write_fixture(dir / "box.pdf", red_box_letter_pdf());
  const fs::path out = dir / "out";
  fs::create_directories(out);
  const auto run = run_driver(
      {request(1, "pdf_open", {{"path", file.string()}}),
       request("rgba", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}}),
       request("png", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1.0}, {"format", "png"}}),
       request("edge", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {611, 0, 100, 10}}}),
       request("middle", "pdf_render",
               {{"doc", 1}, {"page", 0}, {"scale", 1}, {"priority", "prefetch"}, {"ticket", 5},
                {"tile", {{"x", 90}, {"y", 140}, {"w", 80}, {"h", 70}, {"other", "ignored"}}}}),
       request("double", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 2}})},
      {.bytes_dir = out});
  ASSERT_EQ(run.exit_code, 0);
  // An 8-byte header comes before four bytes per pixel, so the reply holds 8 + 1,938,816 =
  // 1,938,824 bytes.
  ASSERT_EQ(run.reply("rgba")["bytes"], 8 + 612 * 792 * 4) << run.reply("rgba").dump();
  // 612 is 0x264 and 792 is 0x318, which gives 64 02 00 00 and 18 03 00 00. The other eight bytes
  // are the first two pixels, both opaque white.
  EXPECT_EQ(run.reply("rgba")["head"], "6402000018030000ffffffffffffffff");  // 612, 792 little-endian

  const auto page = parse_rgba_reply(read_file_bytes(out / "rgba.bin"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->at(0, 0), kWhite);
  EXPECT_EQ(page->at(611, 791), kWhite);
  // The probes sit on both sides of the box's edges: columns 99 and 150 are just outside it, while
  // (100, 152) and (149, 191) are its first and last pixels. A shift by one pixel would fail here.
  EXPECT_EQ(page->at(99, 170), kWhite);
  EXPECT_EQ(page->at(100, 152), kRed);  // R, G, B, A order
  EXPECT_EQ(page->at(149, 191), kRed);
  EXPECT_EQ(page->at(150, 170), kWhite);

  const std::string png_bytes = read_file_bytes(out / "png.bin");
  const auto png = decode_png(png_bytes);
  ASSERT_TRUE(png);
  EXPECT_TRUE(*png == *page) << "the PNG holds other pixels than the raw reply";
  EXPECT_EQ(png_chunks(png_bytes).front(), "IHDR");
  for (const auto& type : png_chunks(png_bytes)) EXPECT_TRUE(type == "IHDR" || type == "IDAT" || type == "IEND") << type;
  EXPECT_EQ(png_chunks(png_bytes).back(), "IEND");
  // The signature, chunk length and chunk type take bytes 0 to 15, then width and height take four
  // bytes each. That puts the bit depth at 24 and the colour type at 25.
  EXPECT_EQ(png_bytes[24], 8);  // bit depth
  EXPECT_EQ(png_bytes[25], 6);  // colour type RGBA
  // This needs the pngcheck tool on the machine. If the shell can't find it, the status isn't 0
  // and the test fails.
  EXPECT_EQ(std::system(("pngcheck -q '" + (out / "png.bin").string() + "' > /dev/null").c_str()), 0);

  // Tiles are cut from the same image, clipped at the right edge.
  const auto edge = parse_rgba_reply(read_file_bytes(out / "edge.bin"));
  ASSERT_TRUE(edge);
  // The request asked for 100 columns from x = 611, but the last column is 611, so a tile of 1 x
  // 10 comes back.
  EXPECT_TRUE(*edge == page->crop(611, 0, 1, 10));
  const auto middle = parse_rgba_reply(read_file_bytes(out / "middle.bin"));
  ASSERT_TRUE(middle);
  // This tile was given as an object with an extra key, a priority and a ticket, and none of them
  // may change the pixels. It spans columns 90 to 169 and rows 140 to 209, so the whole box and
  // its edges lie inside.
  EXPECT_TRUE(*middle == page->crop(90, 140, 80, 70));

  const auto doubled = parse_rgba_reply(read_file_bytes(out / "double.bin"));
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->width, 1224u);
  EXPECT_EQ(doubled->height, 1584u);
  // At scale 2 the box starts at (200, 304). The two probes lie one pixel to either side of its
  // left edge.
  EXPECT_EQ(doubled->at(201, 305), kRed);
  EXPECT_EQ(doubled->at(199, 305), kWhite);
}

TEST(Render, FormFieldsAreDrawnOverThePage) {
  const fs::path dir = fresh_test_dir("render-form");
  const fs::path file = write_fixture(dir / "form.pdf", make_red_form_field_pdf());
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request("page", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}})},
                              {.bytes_dir = dir});
  const auto image = parse_rgba_reply(read_file_bytes(dir / "page.bin"));
  // The driver's reply is printed on failure, since an error from the render would be found there.
  ASSERT_TRUE(image) << run.reply("page").dump();
  EXPECT_EQ(image->at(100, 100), kRed);
  EXPECT_EQ(image->at(10, 10), kWhite);
}

// Several cases carry two faults at once, and the expected code shows which check comes first:
// document, page, scale, tile, then output size. Scale 0 with a bad tile reports the scale, and an
// empty tile at scale 256 reports the tile, not the size.
TEST(Render, RefusesBadRequestsInTheOrderOfItsChecks) {
  const fs::path dir = fresh_test_dir("render-refusals");
  std::vector<FixturePage> pages(4);
  pages[1].width = pages[1].height = 16;  // 4,096 pixels a side at scale 256
  // 16.00390625 is 16 + 1/256, which a float holds exactly, so the width lands on 4,097 without
  // rounding.
  pages[2].width = 16.00390625f;          // 4,097 x 4,096 at scale 256
  pages[2].height = 16;
  pages[3].width = 1000;  // 40 x 0.4 pixels at scale 0.04
  pages[3].height = 10;
  const fs::path file = write_fixture(dir / "sizes.pdf", make_pdf(pages));

  struct Case {
    DriverJson args;
    std::string code;          // expected error code; empty: an image of width x height
    uint32_t width = 0, height = 0;
  };
  // Scale 256 is still accepted and 256.0001 is not. The size limit applies to the image produced,
  // not to the scaled page: page 0 is refused whole at scale 256, yet a 300 x 200 tile of it
  // passes. Tiles starting at x = 612 or y = 792 begin just past the last pixel. The smallest
  // positive float scale still gives an image of 1 x 1.
  const std::vector<Case> cases = {
      {{{"doc", 9}, {"page", 0}, {"scale", 0}}, "DOCUMENT_NOT_FOUND"},
      {{{"doc", 1}, {"page", 4}, {"scale", 0}}, "PAGE_OUT_OF_RANGE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 256.0001}}, "INVALID_SCALE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 0}}, "INVALID_SCALE"},
      {{{"doc", 1}, {"page", 0}, {"scale", -1}}, "INVALID_SCALE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1e39}}, "INVALID_SCALE"},  // infinite as a 32-bit float
      {{{"doc", 1}, {"page", 0}, {"scale", 0}, {"tile", {-1, 0, 0, 0}}}, "INVALID_SCALE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {612, 0, 10, 10}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {0, 792, 10, 10}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {-1, 0, 10, 10}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {0, -1, 10, 10}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 1}, {"tile", {0, 0, 0, 10}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 256}, {"tile", {0, 0, 10, 0}}}, "INVALID_TILE"},
      {{{"doc", 1}, {"page", 0}, {"scale", 256}}, "RENDER_TOO_LARGE"},
      {{{"doc", 1}, {"page", 2}, {"scale", 256}}, "RENDER_TOO_LARGE"},
      {{{"doc", 1}, {"page", 1}, {"scale", 256}}, "", 4096, 4096},
      {{{"doc", 1}, {"page", 0}, {"scale", 256}, {"tile", {1000, 2000, 300, 200}}}, "", 300, 200},
      {{{"doc", 1}, {"page", 0}, {"scale", 1.401298464324817e-45}}, "", 1, 1},
      {{{"doc", 1}, {"page", 3}, {"scale", 0.04}}, "", 40, 1},
  };
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", file.string()}})};
  // The row index is the request id, so it leads to both the reply and the image file, such as
  // 15.bin. The open request has a text id and can't collide with a row.
  for (size_t i = 0; i < cases.size(); ++i) requests.push_back(request(i, "pdf_render", cases[i].args));
  const auto run = run_driver(requests, {.bytes_dir = dir});
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& reply = run.reply(i);
    const std::string label = cases[i].args.dump();
    if (!cases[i].code.empty()) {
      // The whole error object is compared, so a further key or a message that differs from the
      // code would fail.
      EXPECT_EQ(reply["err"], DriverJson({{"code", cases[i].code}, {"message", cases[i].code}})) << label;
      continue;
    }
    ASSERT_TRUE(reply.contains("bytes")) << label << " " << reply.dump();
    const auto image = parse_rgba_reply(read_file_bytes(dir / (std::to_string(i) + ".bin")));
    ASSERT_TRUE(image) << label;
    EXPECT_EQ(image->width, cases[i].width) << label;
    EXPECT_EQ(image->height, cases[i].height) << label;
  }
  // Where the page covers no pixel, the image is transparent, not stale memory.
  const auto thin = parse_rgba_reply(read_file_bytes(dir / (std::to_string(cases.size() - 1) + ".bin")));
  ASSERT_TRUE(thin);
  // The image read here belongs to the last row of the table, so the 40 x 1 case has to stay last.
  // Columns 0 and 39 are its two ends.
  EXPECT_EQ(thin->at(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(thin->at(39, 0), (Pixel{0, 0, 0, 0}));
}

// No document is opened in this run, yet the replies complain about the arguments and not about
// document 1. Decoding therefore comes before the lookup. These errors are plain strings, unlike
// the code and message objects of later checks.
TEST(Render, RefusesUnreadableArgumentsBeforeQueuing) {
  const std::string prefix = "invalid args `";
  struct Case {
    std::string cmd;
    DriverJson args;
    std::string error;
  };
  const DriverJson base = {{"doc", 1}, {"page", 0}, {"scale", 1}};
  // Each call copies the valid base and sets one key, so a case has a single bad argument and its
  // error can't come from another.
  auto with = [&](const char* key, DriverJson value) {
    DriverJson args = base;
    args[key] = std::move(value);
    return args;
  };
  const std::vector<Case> cases = {
      {"pdf_render", {{"doc", 1}, {"page", 0}},
       "invalid args `scale` for command `pdf_render`: command pdf_render missing required key scale"},
      {"pdf_render", with("scale", "1"),
       "invalid args `scale` for command `pdf_render`: invalid type: string \"1\", expected f32"},
      {"pdf_render", with("tile", {{"x", 0}, {"y", 0}, {"w", 10}}),
       "invalid args `tile` for command `pdf_render`: missing field `h`"},
      {"pdf_render", with("tile", {0, 0, 1.5, 1}),
       "invalid args `tile` for command `pdf_render`: invalid type: floating point `1.5`, expected i32"},
      {"pdf_render", with("tile", {0, 0, 2147483648LL, 1}),
       "invalid args `tile` for command `pdf_render`: invalid value: integer `2147483648`, expected i32"},
      {"pdf_render", with("tile", {0, 0, 1}),
       "invalid args `tile` for command `pdf_render`: invalid length 3, expected struct Tile with 4 elements"},
      {"pdf_render", with("tile", "0,0,1,1"),
       "invalid args `tile` for command `pdf_render`: invalid type: string \"0,0,1,1\", expected struct Tile"},
      {"pdf_render", with("format", "jpeg"),
       "invalid args `format` for command `pdf_render`: unknown variant `jpeg`, expected `rgba` or `png`"},
      {"pdf_render", with("ticket", -1),
       "invalid args `ticket` for command `pdf_render`: invalid value: integer `-1`, expected u64"},
      {"pdf_render", with("priority", "now"),
       "invalid args `priority` for command `pdf_render`: unknown variant `now`, expected `visible` or "
       "`prefetch`"},
      {"pdf_render_cancel", DriverJson::object(),
       "invalid args `tickets` for command `pdf_render_cancel`: command pdf_render_cancel missing required key "
       "tickets"},
      {"pdf_render_cancel", {{"tickets", 7}},
       "invalid args `tickets` for command `pdf_render_cancel`: invalid type: integer `7`, expected a sequence"},
      {"pdf_render_cancel", {{"tickets", {1, -2}}},
       "invalid args `tickets` for command `pdf_render_cancel`: invalid value: integer `-2`, expected u64"},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) requests.push_back(request(i, cases[i].cmd, cases[i].args));
  requests.push_back(request("none", "pdf_render_cancel", {{"tickets", DriverJson::array()}}));
  const auto run = run_driver(requests);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run.reply(i)["err"], cases[i].error) << cases[i].args.dump();
  // An empty ticket list is valid and answers 0, whereas leaving the key out is an error.
  EXPECT_EQ(run.reply("none")["ok"], 0);
}
