// Replacing an image: the old picture leaves the page's resources and the
// saved file once nothing draws it any more, and stays wherever something
// still does (a second drawing on the page, a form that draws through the
// page's resources, another page sharing the resources).

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/page_snapshot.h"
#include "support/test_engine.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// The old picture: four pixels whose bytes spell a word found in the file.
const std::string kOldPixels = "QVOLDPICTURE";

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Pages with the content given, sharing the resources object 4 (the old
// picture /Im1, object 5, and a form /Fm1 without resources of its own,
// object 6, that draws form_content); the first page's content stream is
// object 7, the others' follow.
std::string image_pdf(const std::vector<std::string>& contents, const std::string& form_content = "") {
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) kids += std::to_string(7 + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /XObject << /Im1 5 0 R /Fm1 6 0 R >> /Font << /F1 3 0 R >> >>",
      stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             kOldPixels),
      stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", form_content),
  };
  for (size_t i = 0; i < contents.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R /Contents " +
                      std::to_string(8 + 2 * i) + " 0 R >>");
    objects.push_back(stream("", contents[i]));
  }
  return pdf_from_objects(objects);
}

const std::string kDrawnOnce = "q 200 0 0 100 100 400 cm /Im1 Do Q BT /F1 14 Tf 72 700 Td (Picture below) Tj ET";

// The saved file uncompressed by qpdf.
std::string uncompressed(const fs::path& file) {
  return run_tool("qpdf --qdf --object-streams=disable " + shell_quote(file) + " -").output;
}

}  // namespace

TEST(ContentReplacedImage, TheOldPictureLeavesTheFileOnceNothingDrawsIt) {
  struct Case {
    std::string name;
    std::string pdf;
    bool old_kept;
  };
  const std::vector<Case> cases = {
      {"drawn once", image_pdf({kDrawnOnce}), false},
      {"drawn twice on the page", image_pdf({kDrawnOnce + " q 50 0 0 20 300 100 cm /Im1 Do Q"}), true},
      {"drawn by a form through the page's resources",
       image_pdf({kDrawnOnce + " q 1 0 0 1 300 100 cm /Fm1 Do Q"}, "q 50 0 0 20 0 0 cm /Im1 Do Q"), true},
      {"drawn by another page sharing the resources", image_pdf({kDrawnOnce, "q 50 0 0 20 300 100 cm /Im1 Do Q"}),
       true},
  };
  const fs::path dir = fresh_test_dir("content-replaced-image");
  const fs::path picture = write_fixture(dir / "new.jpg", encode_test_jpeg(30, 30, 0, 128, 255));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentId doc = open_test_document(c.pdf);
    auto before = snapshot_page(doc, 0);
    ASSERT_TRUE(before);
    auto second_before = snapshot_page(doc, 1);
    auto done = on_test_engine([&](Engine& engine) { return replace_image(engine, doc, 0, 0, picture); });
    ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
    auto now = snapshot_page(doc, 0);
    ASSERT_TRUE(now);
    const fs::path file = write_fixture(dir / "replaced.pdf", now->bytes);

    const std::string text = uncompressed(file);
    EXPECT_EQ(text.find(kOldPixels) != std::string::npos, c.old_kept);
    // The pages name the old picture only while one of them still draws it.
    const std::string page_resources = run_tool("qpdf --show-pages --with-images " + shell_quote(file)).output;
    EXPECT_EQ(page_resources.find("/Im1") != std::string::npos, c.old_kept) << page_resources;

    // What else the pages show is as it was: the replaced picture's area aside.
    auto saved = snapshot_saved_page(now->bytes, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(pixels_changed_outside(before->image, saved->image, {{100, 292, 200, 100}}), 0u);
    if (second_before) {
      auto second_saved = snapshot_saved_page(now->bytes, 1);
      ASSERT_TRUE(second_saved);
      EXPECT_EQ(pixels_changed_outside(second_before->image, second_saved->image, {}), 0u);
    }
    EXPECT_EQ(run_tool("qpdf --check " + shell_quote(file)).exit_code, 0);
    on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  }
}
