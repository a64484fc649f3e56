// "pdf_links" through the headless driver: web, mail and page links with
// their rectangles in view space; other schemes left out.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Whole numbers: the program writes them without a fraction ("72", not "72.0").
DriverJson rect(int x, int y, int w, int h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

DriverJson link(DriverJson rect, DriverJson uri, DriverJson page) {
  return {{"rect", std::move(rect)}, {"uri", std::move(uri)}, {"page", std::move(page)}};
}

}  // namespace

TEST(PageLinks, WebMailAndPageLinksInViewSpace) {
  std::vector<FixturePage> pages(3);
  pages[1].rotate = 90;
  pages[1].crop_box = std::vector<float>{50, 100, 562, 742};
  pages[2].crop_box = std::vector<float>{50, 100, 562, 742};
  std::string pdf = with_links(make_pdf(pages), 0, {
      "/Rect [72 700 172 720] /A << /S /URI /URI (  HTTPS://Example.com/Path  ) >>",
      "/Rect [72 600 172 620] /A << /S /URI /URI (mailto:someone@example.com) >>",
      "/Rect [72 500 172 520] /A << /S /URI /URI (file:///etc/passwd) >>",
      "/Rect [72 480 172 490] /A << /S /URI /URI (javascript:alert(1)) >>",
      "/Rect [72 460 172 470] /A << /S /URI /URI (www.example.com) >>",
      "/Rect [72 440 172 450] /A << /S /URI /URI (www.example.com) >> /Dest [{page 1} /Fit]",
      "/Rect [72 420 172 430] /A << /S /GoTo /D [{page 1} /Fit] >>",
      "/Rect [72 400 172 410] /A << /S /GoTo /D [{page 1} /Fit] >> /Dest [{page 2} /Fit]",
      "/Rect [72 380 172 390] /A << /S /Launch /F (calc.exe) >>",
      // Go-to actions into other files: their page numbers are not pages here.
      "/Rect [72 360 172 370] /A << /S /GoToR /F (other.pdf) /D [1 /Fit] >>",
      "/Rect [72 340 172 350] /A << /S /GoToE /T << /R /C /N (inner.pdf) >> /D [1 /Fit] >>",
      "/Rect [300 250 100 200] /Dest [{page 2} /Fit]",
  });
  // The same rectangle on a page turned by /Rotate 90 and on one with only a
  // CropBox offset; both pages show the CropBox [50 100 562 742].
  pdf = with_links(pdf, 1, {"/Rect [100 200 300 250] /Dest [{page 0} /Fit]"});
  pdf = with_links(pdf, 2, {"/Rect [100 200 300 250] /A << /S /URI /URI (http://example.org) >>"});
  const fs::path file = write_fixture(fresh_test_dir("links") / "links.pdf", pdf);

  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_links", {{"doc", 1}, {"page", 0}}),
                               request(3, "pdf_links", {{"doc", 1}, {"page", 1}}),
                               request(4, "pdf_links", {{"doc", 1}, {"page", 2}})});
  ASSERT_EQ(run.exit_code, 0);
  const DriverJson expected_first = {
      link(rect(72, 72, 100, 20), "HTTPS://Example.com/Path", nullptr),
      link(rect(72, 172, 100, 20), "mailto:someone@example.com", nullptr),
      link(rect(72, 342, 100, 10), nullptr, 1),  // a bare host name keeps only its page
      link(rect(72, 362, 100, 10), nullptr, 1),
      link(rect(72, 382, 100, 10), nullptr, 2),  // the link's own destination wins
      link(rect(100, 542, 200, 50), nullptr, 2),
  };
  // Compared as text so that the order of the keys counts too.
  EXPECT_EQ(run.reply(2)["ok"].dump(), expected_first.dump());
  EXPECT_EQ(run.reply(3)["ok"].dump(), DriverJson({link(rect(100, 50, 50, 200), nullptr, 0)}).dump());
  EXPECT_EQ(run.reply(4)["ok"].dump(),
            DriverJson({link(rect(50, 492, 200, 50), "http://example.org", nullptr)}).dump());
}

TEST(PageLinks, ErrorsOfTheNavigationCommands) {
  const fs::path file = write_fixture(fresh_test_dir("navigation-errors") / "five.pdf", make_lettered_pdf(5));
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_links", {{"doc", 1}, {"page", 5}}),
                               request(3, "pdf_links", {{"doc", 1}, {"page", 4}}),
                               request(4, "pdf_links", {{"doc", 9}, {"page", 0}}),
                               request(5, "pdf_info", {{"doc", 9}}),
                               request(6, "pdf_outline", {{"doc", 9}}),
                               request(7, "pdf_links", {{"doc", 1}}),
                               request(8, "pdf_links", {{"doc", 1}, {"page", -1}})});
  EXPECT_EQ(run.reply(2)["err"]["code"], "PAGE_OUT_OF_RANGE");
  EXPECT_EQ(run.reply(3)["ok"], DriverJson::array());
  for (int id : {4, 5, 6}) EXPECT_EQ(run.reply(id)["err"]["code"], "DOCUMENT_NOT_FOUND") << id;
  EXPECT_EQ(run.reply(7)["err"],
            "invalid args `page` for command `pdf_links`: command pdf_links missing required key page");
  EXPECT_TRUE(run.reply(8)["err"].is_string());
}
