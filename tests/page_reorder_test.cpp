// "pdf_pages_reorder" through the headless driver: the new order, the
// page tree it leaves, encrypted documents, undo, and refused orders. The
// results are read back from saved files with qpdf.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// Only builds the request; nothing runs until the list goes to run_driver. The id is how the test
// later finds the reply. A braced list such as {2, 0, 1} becomes a JSON array.
DriverJson reorder(const DriverJson& id, int doc, DriverJson order) {
  return request(id, "pdf_pages_reorder", {{"doc", doc}, {"order", std::move(order)}});
}

// Requests in a run are handled in list order, so the place of a save among the edits decides
// which state its file holds.
DriverJson save_as(const DriverJson& id, int doc, const fs::path& path) {
  return request(id, "pdf_save_as", {{"doc", doc}, {"path", path.string()}});
}

// The encryption report of qpdf's command-line tool, which must not change.
std::string show_encryption(const fs::path& file, const std::string& password) {
  // Password and path are joined unquoted into one command line, so both must be free of spaces
  // and shell characters.
  return run_qpdf_tool("--show-encryption --password=" + password + " " + file.string()).output;
}

}  // namespace

TEST(PageReorder, NewOrderUndoAndRefusedOrders) {
  const fs::path dir = fresh_test_dir("reorder-basic");
  std::vector<FixturePage> pages(3);
  for (int i = 0; i < 3; ++i) {
    pages[i].text = std::string(1, static_cast<char>('A' + i));
    // A, B and C become 300, 310 and 320 wide, so a reply's page sizes reveal the order without
    // reading any text.
    pages[i].width = 300.0f + 10.0f * static_cast<float>(i);  // the sizes tell the order
  }
  const fs::path file = write_fixture(dir / "abc.pdf", make_pdf(pages));
  // The unchanged and the refused orders come before the real move on purpose: had one of them
  // counted as an edit, the revision after "moved" would no longer be 2.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               reorder("same", 1, {0, 1, 2}),
                               reorder("repeat", 1, {0, 0, 1}),
                               reorder("short", 1, {0, 1}),
                               reorder("beyond", 1, {0, 1, 3}),
                               reorder("missing", 9, {2, 0, 1}),
                               request("no-order", "pdf_pages_reorder", {{"doc", 1}}),
                               reorder("moved", 1, {2, 0, 1}),
                               save_as("save-moved", 1, dir / "cab.pdf"),
                               request("undo", "pdf_undo", {{"doc", 1}}),
                               save_as("save-undone", 1, dir / "undone.pdf")});
  ASSERT_EQ(run.exit_code, 0);

  // The reply to the open is the baseline for two later checks: the unchanged order must equal it
  // whole, the undone state in its page sizes.
  const auto& opened = run.reply("open")["ok"];
  // The unchanged order records nothing and keeps the revision.
  EXPECT_EQ(run.reply("same")["ok"], opened);
  // Three ways to miss being a permutation of 0 to 2: page 0 named twice, one page left out, and
  // index 3 in a document whose last index is 2.
  for (const char* id : {"repeat", "short", "beyond"}) {
    EXPECT_EQ(run.reply(id)["err"], DriverJson({{"code", "INVALID_ORDER"}, {"message", "INVALID_ORDER"}})) << id;
  }
  // The order sent here would be valid for three pages, so the refusal can come from the unknown
  // document alone.
  EXPECT_EQ(run.reply("missing")["err"]["code"], "DOCUMENT_NOT_FOUND");
  // A missing argument is answered with a plain string, unlike the code and message object of a
  // refused order.
  EXPECT_TRUE(run.reply("no-order")["err"].is_string()) << run.reply("no-order").dump();

  const auto& moved = run.reply("moved")["ok"];
  EXPECT_EQ(moved["revision"], 2);
  EXPECT_EQ(moved["undoLabel"], "reorder_pages");
  // Each entry of the order is an old index, placed at its new position: {2, 0, 1} puts old page 2
  // (320 wide) first, then 0 (300), then 1 (310).
  EXPECT_EQ(moved["pageSizes"], DriverJson::parse("[[320.0,792.0],[300.0,792.0],[310.0,792.0]]"));
  ASSERT_TRUE(run.reply("save-moved").contains("ok")) << run.reply("save-moved").dump();
  // The reply shows what the driver reports; reading the saved file shows that the page tree
  // written to disk agrees.
  EXPECT_EQ(page_texts(dir / "cab.pdf"), (std::vector<std::string>{"C", "A", "B"}));

  const auto& undone = run.reply("undo")["ok"];
  // The whole reply cannot be compared as for the unchanged order, because a redo label is now
  // present.
  EXPECT_EQ(undone["pageSizes"], opened["pageSizes"]);
  EXPECT_EQ(undone["redoLabel"], "reorder_pages");
  ASSERT_TRUE(run.reply("save-undone").contains("ok"));
  EXPECT_EQ(page_texts(dir / "undone.pdf"), (std::vector<std::string>{"A", "B", "C"}));
}

// In PDF a page may inherit its size and rotation from a parent node in the tree. Moving it under
// another parent would lose or change them unless they are carried over to the page.
TEST(PageReorder, NestedTreeKeepsInheritedSizesAndRotations) {
  const fs::path dir = fresh_test_dir("reorder-nested");
  const fs::path file = write_fixture(dir / "nested.pdf", make_nested_page_tree_pdf());
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               reorder("moved", 1, {2, 0, 1}), save_as("save", 1, dir / "flat.pdf")});
  ASSERT_EQ(run.exit_code, 0);
  const auto& sizes = run.reply("open")["ok"]["pageSizes"];
  ASSERT_TRUE(run.reply("moved").contains("ok")) << run.reply("moved").dump();
  // Expected sizes are taken from the open reply and permuted the same way, so the test does not
  // depend on the fixture's numbers.
  EXPECT_EQ(run.reply("moved")["ok"]["pageSizes"], DriverJson::array({sizes[2], sizes[0], sizes[1]}));
  ASSERT_TRUE(run.reply("save").contains("ok"));

  const auto pages = inspect_pages(dir / "flat.pdf");
  ASSERT_EQ(pages.size(), 3u);
  // Rotation must travel with the page: C stays upright after moving to the front, while A and B
  // keep their 90 degrees.
  EXPECT_EQ(pages[0].text, "C");
  EXPECT_EQ(pages[0].rotate, 0);
  EXPECT_EQ(pages[1].text, "A");
  EXPECT_EQ(pages[1].rotate, 90);
  EXPECT_EQ(pages[2].text, "B");
  EXPECT_EQ(pages[2].rotate, 90);
  // Correct texts do not prove a sound file. qpdf's check also exits with a non-zero code on mere
  // warnings.
  const ToolRun check = run_qpdf_tool("--check " + (dir / "flat.pdf").string());
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST(PageReorder, EncryptedDocumentsStayEncryptedAsTheyWere) {
  for (int revision : {3, 4, 6}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    const fs::path dir = fresh_test_dir("reorder-encrypted-" + std::to_string(revision));
    // The user and owner passwords differ, so the saved file can be tested for each of them
    // separately.
    const fs::path file =
        write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(3), "user", "owner", revision, false));
    const fs::path moved = dir / "moved.pdf";
    // The last three opens read the file that the save before them wrote, so they must follow it
    // in the list.
    const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}, {"password", "user"}}),
                                 reorder("moved", 1, {2, 0, 1}), save_as("save", 1, moved),
                                 request("reopen", "pdf_open", {{"path", moved.string()}, {"password", "user"}}),
                                 request("owner", "pdf_open", {{"path", moved.string()}, {"password", "owner"}}),
                                 request("bare", "pdf_open", {{"path", moved.string()}})});
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_TRUE(run.reply("moved").contains("ok")) << run.reply("moved").dump();
    EXPECT_EQ(run.reply("moved")["ok"]["encrypted"], true);
    ASSERT_TRUE(run.reply("save").contains("ok"));
    EXPECT_EQ(run.reply("reopen")["ok"]["pageCount"], 3);
    EXPECT_TRUE(run.reply("owner").contains("ok"));
    // Without a password the copy must be refused, even though the same driver session has already
    // opened it with both passwords.
    EXPECT_EQ(run.reply("bare")["err"]["code"], "PASSWORD_REQUIRED");

    EXPECT_EQ(page_texts(moved, "user"), (std::vector<std::string>{"C", "A", "B"}));
    // Same handler, revision, key length, permissions, passwords and
    // methods: qpdf reports the same.
    EXPECT_EQ(show_encryption(moved, "user"), show_encryption(file, "user"));
    EXPECT_EQ(show_encryption(moved, "owner"), show_encryption(file, "owner"));
  }
}

TEST(PageReorder, NonAsciiPasswordOfAnOlderRevision) {
  // Revisions up to 4 take password bytes; this one was set in
  // PDFDocEncoding ("été" as E9 74 E9), the interface sends UTF-8.
  const fs::path dir = fresh_test_dir("reorder-latin-password");
  // The escape \xE9 ends before the t, which is no hex digit, so this password is three bytes
  // long.
  const fs::path file =
      write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(2), "\xE9t\xE9", "owner", 4));
  // In UTF-8 the same word is five bytes, C3 A9 74 C3 A9, so the open succeeds only if the
  // password is converted before it is tried.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}, {"password", "été"}}),
                               reorder("moved", 1, {1, 0}), save_as("save", 1, dir / "moved.pdf")});
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("open").contains("ok")) << run.reply("open").dump();
  ASSERT_TRUE(run.reply("moved").contains("ok")) << run.reply("moved").dump();
  ASSERT_TRUE(run.reply("save").contains("ok"));
  // The saved file must still open with the original three bytes, which shows that the save did
  // not switch it to the UTF-8 form.
  EXPECT_EQ(page_texts(dir / "moved.pdf", "\xE9t\xE9"), (std::vector<std::string>{"B", "A"}));
}
