// A CMYK JPEG shows the same colours by every route that embeds a JPEG as
// it is: image stamps, watermarks, added and replaced pictures, inserted
// image pages and images to PDF. Each route's saved file is drawn by the
// program (PDFium) and by poppler (pdftoppm).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The samples as libjpeg stores and decodes them. libjpeg-turbo turns them
// into RGB as Adobe stores CMYK, inverted (red = C x K / 255): red 220, 30,
// 30. Read as plain CMYK they would be a dark blue-green (about 0, 32, 51).
constexpr std::array<uint8_t, 4> kSamples = {255, 35, 35, 220};
constexpr std::array<int, 3> kRed = {220, 30, 30};

bool shows_red(const std::array<uint8_t, 4>& pixel) {
  for (size_t c = 0; c < 3; ++c) {
    if (std::abs(pixel[c] - kRed[c]) > 50) return false;
  }
  return true;
}

std::string describe(const std::array<uint8_t, 4>& pixel) {
  return std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]);
}

// A 200 x 200 point page with one mid-grey picture drawn over its middle
// 100 x 100 points: every route's picture covers the page centre.
std::string grey_picture_pdf() {
  const std::string content = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Length 9 >>\nstream\n80808080>\nendstream",
  });
}

struct Route {
  std::string name;
  // The requests that write the JPEG into the file out; the file's page is
  // then opened as the run's last document.
  std::function<std::vector<DriverJson>(const fs::path& source, const fs::path& jpeg, const fs::path& out)> requests;
  int page = 0;
  // The number the file out has when it is opened at the end of the run.
  int saved_doc = 2;
};

std::vector<DriverJson> edit_and_save(const fs::path& source, const fs::path& out, DriverJson edit) {
  return {request("open", "pdf_open", {{"path", source.string()}}), std::move(edit),
          request("save", "pdf_save_as", {{"doc", 1}, {"path", out.string()}})};
}

std::vector<Route> routes() {
  const DriverJson square = {{"x", 50}, {"y", 50}, {"w", 100}, {"h", 100}};
  return {
      {"stamp",
       [=](const fs::path& source, const fs::path& jpeg, const fs::path& out) {
         const DriverJson stamp = {{"kind", "stamp"}, {"rect", square}, {"image", {{"path", jpeg.string()}}}};
         return edit_and_save(source, out,
                              request("edit", "pdf_annotate_add", {{"doc", 1}, {"page", 0}, {"spec", stamp}}));
       }},
      {"watermark",
       [](const fs::path& source, const fs::path& jpeg, const fs::path& out) {
         return edit_and_save(source, out,
                              request("edit", "pdf_stamp_watermark",
                                      {{"doc", 1}, {"options", {{"image", jpeg.string()}, {"opacity", 1}}}}));
       }},
      {"added",
       [=](const fs::path& source, const fs::path& jpeg, const fs::path& out) {
         return edit_and_save(source, out,
                              request("edit", "pdf_content_add_image",
                                      {{"doc", 1}, {"page", 0}, {"path", jpeg.string()}, {"rect", square}}));
       }},
      {"replaced",
       [](const fs::path& source, const fs::path& jpeg, const fs::path& out) {
         return edit_and_save(source, out,
                              request("edit", "pdf_content_replace_image",
                                      {{"doc", 1}, {"page", 0}, {"index", 0}, {"path", jpeg.string()}}));
       }},
      {"inserted page",
       [](const fs::path& source, const fs::path& jpeg, const fs::path& out) {
         return edit_and_save(source, out,
                              request("edit", "pdf_pages_insert_files",
                                      {{"doc", 1}, {"at", 1}, {"paths", {jpeg.string()}}}));
       },
       1},
      {"images to PDF",
       [](const fs::path&, const fs::path& jpeg, const fs::path& out) {
         return std::vector<DriverJson>{
             request("edit", "pdf_images_to_pdf_start",
                     {{"images", {jpeg.string()}}, {"path", out.string()}, {"onEvent", {{"__channel", 1}}}}),
             {{"cmd", "@wait"}, {"args", {{"channel", 1}}}}};
       },
       0, 1},
  };
}

}  // namespace

TEST(CmykJpegRoutes, EveryRouteShowsTheColoursLibjpegDecodesWithAndWithoutTheAdobeSegment) {
  const fs::path dir = fresh_test_dir("cmyk-jpeg-routes");
  const fs::path source = write_fixture(dir / "grey.pdf", grey_picture_pdf());
  for (const bool adobe : {true, false}) {
    const std::string marker = adobe ? "adobe" : "plain";
    const std::string jpeg_bytes = encode_cmyk_jpeg(32, 32, kSamples[0], kSamples[1], kSamples[2], kSamples[3], adobe);
    // libjpeg writes the segment right after the start of the image.
    ASSERT_EQ(jpeg_bytes.substr(2, 2) == "\xFF\xEE", adobe);
    const fs::path jpeg = write_fixture(dir / (marker + ".jpg"), jpeg_bytes);
    for (const Route& route : routes()) {
      SCOPED_TRACE(route.name + ", " + marker);
      std::string name = marker + "-" + route.name;
      std::replace(name.begin(), name.end(), ' ', '-');
      const fs::path out = dir / (name + ".pdf");
      std::vector<DriverJson> requests = route.requests(source, jpeg, out);
      requests.push_back(request("reopen", "pdf_open", {{"path", out.string()}}));
      requests.push_back(
          request("render-" + name, "pdf_render", {{"doc", route.saved_doc}, {"page", route.page}, {"scale", 1}}));
      const DriverRun run = run_driver(requests, {.bytes_dir = dir});
      ASSERT_TRUE(run.reply("edit").contains("ok")) << run.reply("edit").dump();
      ASSERT_TRUE(run.reply("reopen").contains("ok")) << run.reply("reopen").dump();

      const auto ours = parse_rgba_reply(read_file_bytes(dir / ("render-" + name + ".bin")));
      ASSERT_TRUE(ours);
      const auto our_pixel = ours->at(ours->width / 2, ours->height / 2);
      EXPECT_TRUE(shows_red(our_pixel)) << "PDFium draws " << describe(our_pixel);

      const ToolOutput drawn = run_tool("pdftoppm -r 72 -png -singlefile -f " + std::to_string(route.page + 1) +
                                        " -l " + std::to_string(route.page + 1) + " " + shell_quote(out) + " " +
                                        shell_quote(dir / ("poppler-" + name)));
      ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
      const auto theirs = decode_png(read_file_bytes(dir / ("poppler-" + name + ".png")));
      ASSERT_TRUE(theirs);
      const auto their_pixel = theirs->at(theirs->width / 2, theirs->height / 2);
      EXPECT_TRUE(shows_red(their_pixel)) << "poppler draws " << describe(their_pixel);
    }
  }
}
