// Every command that rewrites page content (redaction, removal of hidden
// layers, content edits) reads an inline image's data as the rendering
// engine and other readers do, by its size: content written inside the
// data stays image data, and an image nobody touched is written back byte
// for byte. The saved files are read back with poppler and qpdf.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A 20 x 5 grey image of 100 bytes whose data holds, after an " EI ", the
// content a reader that ends the image there would draw.
std::string hostile_image() {
  std::string pixels = " EI Q BT /F1 24 Tf 72 650 Td (Injected) Tj ET q ";
  pixels.resize(100, ' ');
  return "BI /W 20 /H 5 /CS /G /BPC 8 ID " + pixels + " EI";
}

// A Letter page: "Keep Secret" at the top, "Covered" under the image (drawn
// 200 x 50 at 72 560), and "LayerText" in a layer that is off.
std::string inline_image_page_pdf() {
  const std::string content =
      "BT /F1 24 Tf 72 700 Td (Keep Secret) Tj ET\n"
      "BT /F1 12 Tf 80 580 Td (Covered) Tj ET\n"
      "/OC /Hid BDC BT /F1 12 Tf 72 400 Td (LayerText) Tj ET EMC\n"
      "q 200 0 0 50 72 560 cm " + hostile_image() + " Q\n";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> /Properties << /Hid 6 0 R >> >> >>",
      stream_object("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /OCG /Name (Layer) >>",
  });
}

DriverJson area(float x, float y, float w, float h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

DriverJson redact(const DriverJson& rect, const std::string& text) {
  const DriverJson marks = {{{"page", 0}, {"rects", {rect}}, {"text", text}, {"source", "search"}}};
  return request("change", "pdf_redact_apply_start",
                 {{"doc", 1}, {"marks", marks}, {"options", DriverJson::object()}, {"onEvent", {{"__channel", 1}}}});
}

std::optional<RgbaImage> render_page(const fs::path& pdf, const fs::path& prefix) {
  const auto run = run_tool("pdftoppm -r 72 -f 1 -l 1 -png -singlefile " + shell_quote(pdf) + " " + shell_quote(prefix));
  if (run.exit_code != 0) return std::nullopt;
  return decode_png(read_file_bytes(prefix.string() + ".png"));
}

TEST(InlineImageRewrites, ImageDataIsNeverTakenForContent) {
  const fs::path dir = fresh_test_dir("inline-image-rewrites");
  const fs::path source = write_fixture(dir / "source.pdf", inline_image_page_pdf());
  auto before = render_page(source, dir / "before");
  ASSERT_TRUE(before);
  const struct {
    const char* name;
    DriverJson change;
    bool job;
    // The word the change takes out of the page.
    const char* gone;
    bool image_kept;
  } cases[] = {
      // View space: the image covers x 72 to 272, y 182 to 232.
      {"redaction over the image", redact(area(78, 200, 60, 18), "Covered"), true, "Covered", false},
      {"redaction elsewhere", redact(area(133, 72, 74, 26), "Secret"), true, "Secret", true},
      {"hidden layers removed",
       request("change", "pdf_redact_sanitize", {{"doc", 1}, {"options", {{"hiddenLayers", true}}}}), false,
       "LayerText", true},
      {"a text object deleted", request("change", "pdf_content_delete", {{"doc", 1}, {"page", 0}, {"index", 0}}),
       false, "Keep", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path saved = dir / (std::string(c.name) + ".pdf");
    std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", source.string()}}), c.change};
    if (c.job) requests.push_back({{"cmd", "@wait"}, {"args", {{"channel", 1}}}});
    requests.push_back(request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}));
    const auto run = run_driver(requests);
    ASSERT_TRUE(run.reply("change").contains("ok")) << run.reply("change").dump();
    if (c.job) {
      const auto events = run.channel_events(1);
      ASSERT_FALSE(events.empty());
      ASSERT_EQ(events.back()["type"], "done") << events.back().dump();
      EXPECT_EQ(events.back()["result"]["stats"]["imagesRemoved"], c.image_kept ? 0 : 1);
      EXPECT_EQ(events.back()["result"]["forced"], DriverJson::array());
    }
    ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();

    const std::string text = run_tool("pdftotext " + shell_quote(saved) + " -").output;
    const std::string content = page_content(read_file_bytes(saved), 0);
    EXPECT_FALSE(contains(text, "Injected")) << text;
    EXPECT_FALSE(contains(text, c.gone)) << text;
    EXPECT_FALSE(contains(content, c.gone)) << content;
    EXPECT_TRUE(contains(text, "Keep") || std::string(c.gone) == "Keep") << text;
    if (c.image_kept) {
      EXPECT_TRUE(contains(content, hostile_image())) << content;
      auto after = render_page(saved, dir / c.name);
      ASSERT_TRUE(after);
      EXPECT_EQ(after->crop(72, 182, 200, 50), before->crop(72, 182, 200, 50)) << "the image is drawn as before";
    } else {
      EXPECT_FALSE(contains(content, "Injected")) << content;
      EXPECT_FALSE(contains(content, "BI")) << content;
    }
  }
}

}  // namespace
