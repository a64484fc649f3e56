// A page whose content ends inside an inline image without its "EI" would
// take in anything added after it as the image's data: adding text, a
// whiteout or an image there is refused with "PAGE_CONTENT_UNFINISHED",
// which says so, and the document stays as it was (no history entry, the
// same revision). The same page with its image closed takes all three.

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// "Hello" in Helvetica, then a 2 x 2 gray inline image whose data ends the
// content, closed by "EI" or not.
std::string inline_image_pdf(bool closed) {
  FixturePage page;
  page.extra_content = std::string("BT /F1 24 Tf 72 700 Td (Hello) Tj ET\nq 100 0 0 100 72 500 cm\n") +
                       "BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\xfe\xfe\x01" + (closed ? "\nEI Q" : "");
  return make_pdf({page});
}

}  // namespace

TEST(ContentUnfinishedPage, AdditionsAfterAnOpenInlineImageAreRefusedAndChangeNothing) {
  const fs::path picture = write_fixture(fresh_test_dir("content-unfinished-page") / "red.png",
                                         encode_rgb_png(1, 1, {255, 0, 0}));
  struct Case {
    std::string name;
    std::function<Result<Json>(Engine&, DocumentId)> add;
  };
  const std::vector<Case> cases = {
      {"text",
       [](Engine& e, DocumentId d) {
         return add_text(e, d, 0, NewText{.x = 300, .y = 300, .text = "Added", .size = 12, .color = "#000000"});
       }},
      {"whiteout", [](Engine& e, DocumentId d) { return whiteout(e, d, 0, InRect{300, 300, 50, 20}, std::nullopt); }},
      {"image", [&](Engine& e, DocumentId d) { return add_image(e, d, 0, picture, InRect{300, 300, 40, 40}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentId open_image = open_test_document(inline_image_pdf(false));
    auto state = [&] { return *on_test_engine([&](Engine& engine) { return document_state(engine, open_image); }); };
    const Json before = state();
    auto refused = on_test_engine([&](Engine& engine) { return c.add(engine, open_image); });
    const Json after = state();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "PAGE_CONTENT_UNFINISHED");
    EXPECT_NE(refused.error().message.find("\"EI\""), std::string::npos) << refused.error().message;
    EXPECT_EQ(after["revision"], before["revision"]);
    EXPECT_EQ(after["canUndo"], false);

    const DocumentId closed_image = open_test_document(inline_image_pdf(true));
    auto added = on_test_engine([&](Engine& engine) { return c.add(engine, closed_image); });
    EXPECT_TRUE(added) << added.error().code << ": " << added.error().message;
  }
}
