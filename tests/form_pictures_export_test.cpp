// Pictures drawn through form XObjects reach the DOCX, HTML and Markdown
// exports like pictures drawn by the page itself: placed through every
// form's matrix, in reading order among the text.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

std::string stream_object(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One Letter page: a title line, a figure and its caption. The figure is an
// 8 x 4 picture (left half red, right half blue) drawn by form Fm2 inside
// form Fm1, each with a matrix of its own and a "cm" before it; together
// they place it at x 133 to 253, y 354 to 414 (120 x 60 points), above the
// caption.
std::string nested_figure_pdf() {
  std::string pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) pixels += x < 4 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  }
  const std::string page =
      "BT /F1 12 Tf 72 700 Td (Report title line) Tj ET\n"
      "q 2 0 0 2 100 300 cm /Fm1 Do Q\n"
      "BT /F1 12 Tf 133 330 Td (Figure caption) Tj ET\n";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm1 6 0 R >> >> /Contents 4 0 R >>",
      stream_object("", page),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Matrix [1 0 0 1 10 20] "
                    "/Resources << /XObject << /Fm2 7 0 R >> >>",
                    "q 0.5 0 0 0.5 5 5 cm /Fm2 Do Q"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Matrix [1 0 0 1 3 4] "
                    "/Resources << /XObject << /Im1 8 0 R >> >>",
                    "q 120 0 0 60 0 0 cm /Im1 Do Q"),
      stream_object("/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    pixels),
  });
}

DriverJson export_request(const std::string& id, const std::string& kind, const fs::path& path, int channel) {
  return request(
      id, "pdf_export_start",
      {{"doc", 1}, {"options", {{"kind", kind}}}, {"path", path.string()}, {"onEvent", {{"__channel", channel}}}});
}

DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

void expect_red_then_blue(const std::optional<RgbaImage>& picture) {
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 8u);
  ASSERT_EQ(picture->height, 4u);
  EXPECT_GT(picture->at(0, 0)[0], 200);
  EXPECT_LT(picture->at(0, 0)[2], 60);
  EXPECT_GT(picture->at(7, 3)[2], 200);
  EXPECT_LT(picture->at(7, 3)[0], 60);
}

}  // namespace

TEST(FormPicturesExport, APictureInAFormInAFormIsExportedInPlace) {
  const fs::path dir = fresh_test_dir("form-pictures-export");
  const fs::path pdf = write_fixture(dir / "figure.pdf", nested_figure_pdf());
  const auto run = run_driver({request("open", "pdf_open", {{"path", pdf.string()}}),
                               export_request("docx", "docx", dir / "figure.docx", 1), wait_for(1),
                               export_request("html", "html", dir / "figure.html", 2), wait_for(2),
                               export_request("md", "md", dir / "figure.md", 3), wait_for(3)});
  for (int channel = 1; channel <= 3; ++channel) {
    const auto events = run.channel_events(channel);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back()["type"], "done") << events.back().dump();
  }

  // HTML: title, the figure at 120 x 60 points (160 x 80 CSS pixels), then
  // the caption.
  const std::string html = read_file_bytes(dir / "figure.html");
  const size_t title = html.find("Report title line");
  const size_t picture = html.find("<img src=\"data:image/png;base64,");
  const size_t caption = html.find("Figure caption");
  ASSERT_NE(picture, std::string::npos) << html;
  EXPECT_LT(title, picture);
  EXPECT_LT(picture, caption);
  EXPECT_NE(html.find("width=\"160\" height=\"80\"", picture), std::string::npos) << html.substr(picture, 300);
  EXPECT_EQ(html.find("<img", picture + 1), std::string::npos);

  // DOCX: one picture of 120 x 60 points (12700 EMU a point), drawn as
  // stored.
  const fs::path docx = dir / "figure.docx";
  const std::string document = run_tool("unzip -p " + shell_quote(docx) + " word/document.xml").output;
  EXPECT_NE(document.find("<wp:extent cx=\"1524000\" cy=\"762000\"/>"), std::string::npos) << document;
  EXPECT_LT(document.find("Report title line"), document.find("<w:drawing>"));
  EXPECT_LT(document.find("<w:drawing>"), document.find("Figure caption"));
  expect_red_then_blue(decode_png(run_tool("unzip -p " + shell_quote(docx) + " word/media/image1.png").output));

  // Markdown: the same picture as a file of its own.
  EXPECT_EQ(run.channel_events(3).back()["outputs"],
            DriverJson::array({(dir / "figure_images" / "image-001.png").string(), (dir / "figure.md").string()}));
  expect_red_then_blue(decode_png(read_file_bytes(dir / "figure_images" / "image-001.png")));
}
