// The DOCX, HTML and Markdown exports give each picture as the page shows
// it: stored upside down or turned and drawn back upright by a flipping or
// turning matrix, by a form's matrix, or by the page's /Rotate, the picture
// comes out upright with its drawn size.

#include <gtest/gtest.h>

#include <functional>

#include "lib/base64.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The picture as it should look: 8 x 4 pixels in four quarters, red top
// left, blue top right, green bottom left, yellow bottom right.
std::string upright_colour(uint32_t x, uint32_t y) {
  if (y < 2) return x < 4 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  return x < 4 ? std::string("\x00\xFF\x00", 3) : std::string("\xFF\xFF\x00", 3);
}

// RGB samples of a width x height picture whose pixel (x, y) shows the
// upright picture's pixel upright(x, y).
std::string stored_samples(uint32_t width, uint32_t height,
                           const std::function<std::pair<uint32_t, uint32_t>(uint32_t, uint32_t)>& upright) {
  std::string samples;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto [ux, uy] = upright(x, y);
      samples += upright_colour(ux, uy);
    }
  }
  return samples;
}

std::string image_object(uint32_t width, uint32_t height, const std::string& samples) {
  return stream_object("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                           std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                       samples);
}

std::string page_object(int content, const std::string& xobjects, const std::string& extra = "") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + extra + " /Resources << /XObject << " + xobjects +
         " >> >> /Contents " + std::to_string(content) + " 0 R >>";
}

// Five Letter pages, each showing the upright picture 120 x 60 points:
// 1. stored upright, drawn plainly;
// 2. stored upside down, drawn with a flipping matrix;
// 3. stored turned a quarter clockwise, drawn with a quarter turn back;
// 4. stored turned a quarter anticlockwise on a page of /Rotate 90;
// 5. stored turned a quarter clockwise, drawn plainly inside a form whose
//    /Matrix turns it back.
std::string oriented_pictures_pdf() {
  const std::string upright = stored_samples(8, 4, [](uint32_t x, uint32_t y) { return std::pair{x, y}; });
  const std::string upside_down = stored_samples(8, 4, [](uint32_t x, uint32_t y) { return std::pair{x, 3 - y}; });
  const std::string turned_clockwise =
      stored_samples(4, 8, [](uint32_t x, uint32_t y) { return std::pair{y, 3 - x}; });
  const std::string turned_anticlockwise =
      stored_samples(4, 8, [](uint32_t x, uint32_t y) { return std::pair{7 - y, x}; });
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 6 0 R 9 0 R 12 0 R 15 0 R] /Count 5 >>",
      page_object(4, "/Im1 5 0 R"),
      stream_object("", "q 120 0 0 60 100 500 cm /Im1 Do Q"),
      image_object(8, 4, upright),
      page_object(7, "/Im1 8 0 R"),
      stream_object("", "q 120 0 0 -60 100 560 cm /Im1 Do Q"),
      image_object(8, 4, upside_down),
      page_object(10, "/Im1 11 0 R"),
      stream_object("", "q 0 60 -120 0 220 500 cm /Im1 Do Q"),
      image_object(4, 8, turned_clockwise),
      page_object(13, "/Im1 14 0 R", "/Rotate 90"),
      stream_object("", "q 60 0 0 120 100 400 cm /Im1 Do Q"),
      image_object(4, 8, turned_anticlockwise),
      page_object(16, "/Fm1 18 0 R"),
      stream_object("", "q /Fm1 Do Q"),
      image_object(4, 8, turned_clockwise),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 60 120] /Matrix [0 1 -1 0 220 500] "
                    "/Resources << /XObject << /Im1 17 0 R >> >>",
                    "q 60 0 0 120 0 0 cm /Im1 Do Q"),
  });
}

DriverJson export_request(const std::string& id, const std::string& kind, const fs::path& path, int channel) {
  return request(
      id, "pdf_export_start",
      {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", path.string()}, {"onEvent", {{"__channel", channel}}}});
}

DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

// The picture's size and the colours of its four corners (R, B, G or Y;
// ? for anything else), read clockwise from the top left.
std::string described(const std::optional<RgbaImage>& picture) {
  if (!picture) return "not a PNG";
  std::string corners;
  for (const auto& [x, y] : {std::pair{0u, 0u}, {picture->width - 1, 0u}, {picture->width - 1, picture->height - 1},
                             {0u, picture->height - 1}}) {
    const auto pixel = picture->at(x, y);
    const bool red = pixel[0] > 200, green = pixel[1] > 200, blue = pixel[2] > 200;
    const bool dark_red = pixel[0] < 60, dark_green = pixel[1] < 60, dark_blue = pixel[2] < 60;
    if (red && dark_green && dark_blue) corners += 'R';
    else if (blue && dark_red && dark_green) corners += 'B';
    else if (green && dark_red && dark_blue) corners += 'G';
    else if (red && green && dark_blue) corners += 'Y';
    else corners += '?';
  }
  return std::to_string(picture->width) + "x" + std::to_string(picture->height) + " " + corners;
}

// As the page shows it: 8 x 4, red, blue, yellow, green clockwise.
const std::string kUpright = "8x4 RBYG";

std::vector<std::string> all_between(const std::string& text, const std::string& opening, const std::string& closing) {
  std::vector<std::string> found;
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    const size_t begin = at + opening.size();
    found.push_back(text.substr(begin, text.find(closing, begin) - begin));
  }
  return found;
}

std::string png_from_base64(const std::string& text) {
  const auto bytes = decode_base64_strict(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

TEST(OrientedPicturesExport, PicturesComeOutAsThePageShowsThem) {
  const fs::path dir = fresh_test_dir("oriented-pictures-export");
  const fs::path pdf = write_fixture(dir / "pictures.pdf", oriented_pictures_pdf());
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               export_request("docx", "docx", dir / "pictures.docx", 1), wait_for(1),
                               export_request("html", "html", dir / "pictures.html", 2), wait_for(2),
                               export_request("md", "md", dir / "pictures.md", 3), wait_for(3)});
  for (int channel = 1; channel <= 3; ++channel) {
    const auto events = run.channel_events(channel);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back()["type"], "done") << events.back().dump();
  }
  const char* pages[] = {"plain", "flipped", "turned", "page /Rotate 90", "turned by a form"};

  // DOCX: each picture upright, 120 x 60 points (12700 EMU a point).
  const fs::path docx = dir / "pictures.docx";
  const std::string document = run_tool("unzip -p " + shell_quote(docx) + " word/document.xml").output;
  const auto extents = all_between(document, "<wp:extent ", "/>");
  ASSERT_EQ(extents.size(), 5u) << document;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(extents[i], "cx=\"1524000\" cy=\"762000\"") << pages[i];
    const std::string media = "word/media/image" + std::to_string(i + 1) + ".png";
    EXPECT_EQ(described(decode_png(run_tool("unzip -p " + shell_quote(docx) + " " + media).output)), kUpright)
        << "DOCX, " << pages[i];
  }

  // HTML: each picture upright at 160 x 80 CSS pixels.
  const std::string html = read_file_bytes(dir / "pictures.html");
  const auto images = all_between(html, "<img src=\"data:image/png;base64,", " alt=");
  ASSERT_EQ(images.size(), 5u) << html;
  for (size_t i = 0; i < 5; ++i) {
    const size_t end = images[i].find('"');
    EXPECT_EQ(images[i].substr(end), "\" width=\"160\" height=\"80\"") << pages[i];
    EXPECT_EQ(described(decode_png(png_from_base64(images[i].substr(0, end)))), kUpright) << "HTML, " << pages[i];
  }

  // Markdown: each picture upright in a file of its own.
  for (size_t i = 0; i < 5; ++i) {
    const fs::path file = dir / "pictures_images" / ("image-00" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(described(decode_png(read_file_bytes(file))), kUpright) << "Markdown, " << pages[i];
  }
}
