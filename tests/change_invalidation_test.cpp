// What was read about a page before a change never outlives the change: page
// text asked again after a delete, an undo or a redo describes the pages as
// they are now.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/raster.h"

namespace fs = std::filesystem;

// Asks for page 0 before and after each change to a three-page document, all within one driver
// run, so that anything kept from an earlier answer could still be served. The first test compares
// the page's text through delete, undo and redo; the second compares rendered pixels through
// delete and undo. Replies are told apart by request id.
TEST(ChangeInvalidation, PageTextFollowsDeleteUndoAndRedo) {
  const fs::path file = write_fixture(fresh_test_dir("invalidate-text") / "abc.pdf", make_lettered_pdf(3));
  // The index stays 0 throughout; only the id differs, so a changed answer can come only from the
  // document's state.
  auto text_of_page0 = [](const std::string& id) {
    return request(id, "pdf_page_plain_text", {{"doc", 1}, {"page", 0}});
  };
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               text_of_page0("before"),
                               request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {0}}}),
                               text_of_page0("after-delete"),
                               request("undo", "pdf_undo", {{"doc", 1}}),
                               text_of_page0("after-undo"),
                               request("redo", "pdf_redo", {{"doc", 1}}),
                               text_of_page0("after-redo")});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("before")["ok"], "A");
  // Deleting the first page moves B from index 1 to index 0.
  EXPECT_EQ(run.reply("after-delete")["ok"], "B");
  EXPECT_EQ(run.reply("after-undo")["ok"], "A");
  EXPECT_EQ(run.reply("after-redo")["ok"], "B");
}

TEST(ChangeInvalidation, ARenderAfterAChangeShowsTheChangedPage) {
  const fs::path dir = fresh_test_dir("invalidate-render");
  const fs::path file = write_fixture(dir / "abc.pdf", make_lettered_pdf(3));
  // Page and scale are the same each time, so a cache keyed on those alone would return the old
  // pixels. The id also names the file the pixels are read from, so it must be unique within the
  // run.
  auto render_page0 = [](const std::string& id) {
    return request(id, "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 0.5}});
  };
  DriverOptions options;
  options.bytes_dir = dir;
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               render_page0("before"),
                               request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {0}}}),
                               render_page0("after-delete"),
                               request("undo", "pdf_undo", {{"doc", 1}}),
                               render_page0("after-undo")},
                              options);
  ASSERT_EQ(run.exit_code, 0);
  const std::string before = read_file_bytes(dir / "before.bin");
  const std::string after_delete = read_file_bytes(dir / "after-delete.bin");
  const std::string after_undo = read_file_bytes(dir / "after-undo.bin");
  EXPECT_NE(before, after_delete) << "page B must not be answered with page A's cached pixels";
  // Undo must bring back page A byte for byte, whether its pixels are drawn again or reused.
  EXPECT_EQ(before, after_undo);
}
