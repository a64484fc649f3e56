// Saving documents through the headless driver: save as, save, the states
// they leave, and what happens to the files on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <fstream>
#include <functional>

#include "pdf/document/save_document.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, so two results can be compared exactly. A file
// that can't be opened reads as an empty string and nothing is thrown; comparing it with real
// content then fails the test.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The mask drops the file type bits of st_mode and keeps the permission bits along with setuid,
// setgid and sticky. A failed stat gives 0, so a missing file can't pass for one with mode 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Looks at the direct entries of the folder, not at subfolders. A name must end in ".tmp", so
// "x.tmp.bak" is not listed.
std::vector<std::string> temporary_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().ends_with(".tmp")) names.push_back(entry.path().filename());
  }
  return names;
}

// Page numbers count from 0, so page 0 is the one lettered "A". The single page is sent as a list
// of one.
DriverJson rotate(const DriverJson& id, int doc, int page, int degrees) {
  return request(id, "pdf_pages_rotate", {{"doc", doc}, {"pages", {page}}, {"degrees", degrees}});
}

}  // namespace

TEST(Save, SaveAsMovesTheDocumentToTheNewFile) {
  const fs::path dir = fresh_test_dir("save-as");
  // Kept in memory so that the old file can be compared byte for byte after the document has moved
  // away from it.
  const std::string original = make_lettered_pdf(5);
  const fs::path file = write_fixture(dir / "five.pdf", original);
  const fs::path copy = dir / "elsewhere" / "copy.pdf";
  // Save as does not make folders: the "no-folder" request fails for that reason, so the target's
  // folder has to exist beforehand.
  fs::create_directories(copy.parent_path());

  // The order matters. Both refused saves come while the document is dirty, so the state after
  // them can show that nothing was lost. The 180 degree turn lies between save as and save, so it
  // can reach the copy only through the plain save. "upper" moves the document once more, but
  // nothing after it writes to the copy.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      rotate("rotate", 1, 0, 90),
      request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {4}}}),
      request("txt", "pdf_save_as", {{"doc", 1}, {"path", (dir / "copy.txt").string()}}),
      request("no-folder", "pdf_save_as", {{"doc", 1}, {"path", (dir / "missing" / "x.pdf").string()}}),
      request("after-failures", "pdf_state", {{"doc", 1}}),
      request("save-as", "pdf_save_as", {{"doc", 1}, {"path", copy.string()}}),
      rotate("rotate-2", 1, 1, 180),
      request("save", "pdf_save", {{"doc", 1}}),
      request("upper", "pdf_save_as", {{"doc", 1}, {"path", (dir / "UPPER.PDF").string()}}),
      request("reopen", "pdf_open", {{"path", copy.string()}}),
      request("missing", "pdf_save", {{"doc", 9}}),
  });
  ASSERT_EQ(run.exit_code, 0);

  EXPECT_EQ(run.reply("txt")["err"]["code"], "NOT_A_PDF");
  EXPECT_FALSE(fs::exists(dir / "copy.txt"));
  EXPECT_EQ(run.reply("no-folder")["err"]["code"], "SAVE_FAILED");
  // Failed saves leave the document as it was: still dirty, still its file.
  EXPECT_EQ(run.reply("after-failures")["ok"], run.reply("delete")["ok"]);

  const auto& saved = run.reply("save-as")["ok"];
  EXPECT_EQ(saved["dirty"], false);
  EXPECT_EQ(saved["path"], copy.string());
  EXPECT_EQ(saved["name"], "copy.pdf");
  EXPECT_EQ(saved["revision"], run.reply("delete")["ok"]["revision"]);  // saving is no change
  // The label is still that of the last edit, which shows that saving leaves the undo history in
  // place.
  EXPECT_EQ(saved["undoLabel"], "delete_pages");

  // The plain save after save as wrote to the new file, not the old one.
  EXPECT_EQ(run.reply("save")["ok"]["dirty"], false);
  // The size on disk is read after the whole run, which works because the plain save was the last
  // write to this file.
  EXPECT_EQ(run.reply("save")["ok"]["fileSize"], fs::file_size(copy));
  EXPECT_EQ(read_file(file), original);
  // The extension is accepted in capitals, whereas "copy.txt" was refused above.
  EXPECT_EQ(run.reply("upper")["ok"]["name"], "UPPER.PDF");

  const auto& reopened = run.reply("reopen")["ok"];
  EXPECT_EQ(reopened["pageCount"], 4);
  EXPECT_EQ(reopened["pageSizes"], run.reply("save")["ok"]["pageSizes"]);
  const auto pages = inspect_pages(copy);
  // The loop below indexes a table of four entries, so a wrong count has to end the test here.
  ASSERT_EQ(pages.size(), 4u);
  // Page 4, "E", was deleted. "A" was turned before save as and "B" after it, so the two angles
  // together prove that both writes arrived.
  const std::pair<std::string, int> expected[] = {{"A", 90}, {"B", 180}, {"C", 0}, {"D", 0}};
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].text, expected[i].first);
    EXPECT_EQ(pages[i].rotate, expected[i].second);
  }
  const auto check = run_qpdf_tool("--check '" + copy.string() + "'");
  EXPECT_EQ(check.exit_code, 0) << check.output;

  EXPECT_EQ(run.reply("missing")["err"]["code"], "DOCUMENT_NOT_FOUND");
}

// With S0 as opened, S1 after the first turn and S2 after the second, the save marks S1. Undo from
// S2 lands on S1, which is clean; another undo reaches S0, which is dirty; redo returns to S1,
// clean again. Dirty therefore compares the current state with the saved one and is not simply set
// by any edit or undo.
TEST(Save, DirtyFollowsTheSavedState) {
  const fs::path dir = fresh_test_dir("save-dirty");
  const fs::path file = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  const auto run =
      run_driver({request("open", "pdf_open", {{"path", file.string()}}), rotate("change-1", 1, 0, 90),
                  request("save", "pdf_save", {{"doc", 1}}), rotate("change-2", 1, 1, 90),
                  request("undo-to-saved", "pdf_undo", {{"doc", 1}}),
                  request("undo-past-saved", "pdf_undo", {{"doc", 1}}),
                  request("redo-to-saved", "pdf_redo", {{"doc", 1}})});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("change-1")["ok"]["dirty"], true);
  EXPECT_EQ(run.reply("save")["ok"]["dirty"], false);
  EXPECT_EQ(run.reply("save")["ok"]["fileSize"], fs::file_size(file));
  EXPECT_EQ(run.reply("change-2")["ok"]["dirty"], true);
  EXPECT_EQ(run.reply("undo-to-saved")["ok"]["dirty"], false);
  EXPECT_EQ(run.reply("undo-past-saved")["ok"]["dirty"], true);
  EXPECT_EQ(run.reply("redo-to-saved")["ok"]["dirty"], false);
}

TEST(Save, SavingOverAPrivateFileKeepsItPrivate) {
  const fs::path dir = fresh_test_dir("save-private");
  const fs::path file = write_fixture(dir / "private.pdf", make_lettered_pdf(2));
  // Set before the driver opens the file, so that the save meets a file whose mode is already
  // narrow.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               rotate("rotate", 1, 0, 90), request("save", "pdf_save", {{"doc", 1}})});
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(inspect_pages(file)[0].rotate, 90);  // the new content is there
}

TEST(Save, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const fs::path dir = fresh_test_dir("save-read-only");
  const std::string original = make_lettered_pdf(3);
  // The file gets a folder of its own, so that write access can be taken from that folder alone.
  const fs::path file = write_fixture(dir / "locked-in" / "three.pdf", original);
  const fs::path folder = file.parent_path();

  DriverOptions options;
  if (::geteuid() == 0) {
    // Root writes into read-only folders; take that power from the driver.
    if (std::system("setpriv --help >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "running as root without setpriv";
    }
    // Being root is not enough to pass the permission checks once these capabilities are gone;
    // taking them from the bounding set keeps the driver from gaining them again when it is
    // executed.
    options.command_prefix = "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner";
  }
  // Mode 0555 still lets the driver enter the folder and read the file, so the open succeeds.
  // Creating an entry in the folder is refused, and that is where the save has to fail.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const auto run =
      run_driver({request("open", "pdf_open", {{"path", file.string()}}), rotate("rotate", 1, 0, 90),
                  request("save", "pdf_save", {{"doc", 1}}), request("state", "pdf_state", {{"doc", 1}})},
                 options);
  ::chmod(folder.c_str(), 0755);

  // The folder is writable again before the first ASSERT, since an ASSERT that fails returns at
  // once and would leave it locked.
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("save")["err"]["code"], "SAVE_FAILED");
  // Error 13 is EACCES on Linux. The system's own reason is passed on in the message, while the
  // code stays the general one.
  EXPECT_EQ(run.reply("save")["err"]["message"], "Permission denied (os error 13)");
  EXPECT_EQ(read_file(file), original);
  EXPECT_TRUE(temporary_files(folder).empty());
  EXPECT_EQ(run.reply("state")["ok"]["dirty"], true);
}

TEST(Save, Aes256DocumentStaysEncryptedThroughEditsAndSaves) {
  const fs::path dir = fresh_test_dir("save-aes256");
  // The last argument is the revision of the encryption, which qpdf reports below as "R = 6".
  const fs::path file =
      write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(3), "user", "owner", 6));
  const fs::path copy = dir / "copy.pdf";
  // The undo takes the turn back before the plain save, so the original file gets three pages as
  // they were opened. The duplicate comes after that save and goes only into the copy.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}, {"password", "user"}}),
      rotate("rotate", 1, 0, 90),
      request("undo", "pdf_undo", {{"doc", 1}}),
      request("save", "pdf_save", {{"doc", 1}}),
      request("duplicate", "pdf_pages_duplicate", {{"doc", 1}, {"pages", {1}}}),
      request("save-as", "pdf_save_as", {{"doc", 1}, {"path", copy.string()}}),
      request("reopen-without", "pdf_open", {{"path", file.string()}}),
      request("reopen", "pdf_open", {{"path", file.string()}, {"password", "user"}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.reply("undo")["ok"]["encrypted"], true);
  EXPECT_EQ(run.reply("save")["ok"]["dirty"], false);
  EXPECT_EQ(run.reply("duplicate")["ok"]["pageCount"], 4);
  EXPECT_EQ(run.reply("save-as")["ok"]["encrypted"], true);

  EXPECT_EQ(run.reply("reopen-without")["err"]["code"], "PASSWORD_REQUIRED");
  const auto& reopened = run.reply("reopen")["ok"];
  EXPECT_EQ(reopened["encrypted"], true);
  // Three pages, not four: the duplicate must not have reached the file that was saved before it.
  EXPECT_EQ(reopened["pageSizes"], DriverJson::parse("[[612.0,792.0],[612.0,792.0],[612.0,792.0]]"));

  for (const fs::path& saved : {file, copy}) {
    const auto shown = run_qpdf_tool("--show-encryption --password=user '" + saved.string() + "'");
    EXPECT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_NE(shown.output.find("R = 6"), std::string::npos) << saved << ": " << shown.output;
    EXPECT_NE(shown.output.find("AESv3"), std::string::npos) << saved << ": " << shown.output;
  }
  // Page 1 is "B", and its duplicate is placed directly behind it.
  EXPECT_EQ(page_texts(copy, "user"), (std::vector<std::string>{"A", "B", "B", "C"}));
}

namespace {

// The id of a process that has ended: a child that exits at once, waited for.
pid_t ended_process_id() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers that the child inherited from the
  // test program, which would otherwise run or print twice.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child remains a zombie whose id still counts as a process.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

// A save killed while writing leaves ".name.pdf.<pid>-<ns>.tmp" beside the
// file. The next open or save of that file removes such files of processes
// that have ended, and nothing else: not those of a running process (this
// test's own stands for one), not those of other files, not look-alikes.
TEST(Save, TemporaryFilesOfEndedSavesGoAtTheNextOpenOrSave) {
  const std::string ended = std::to_string(ended_process_id());
  const std::string running = std::to_string(::getpid());
  // The number after the dash may have any length: both a long one and a plain 0 have to be
  // recognised.
  const std::vector<std::string> leftovers = {".doc.pdf." + ended + "-1712345678901234567.tmp",
                                              ".doc.pdf." + ended + "-0.tmp"};
  // The last four each break one part of the pattern: no digits after the dash, a zero before the
  // process id, no dot in front, and something behind ".tmp".
  const std::vector<std::string> kept = {
      ".doc.pdf." + running + "-1712345678901234567.tmp",  // a save still under way
      ".other.pdf." + ended + "-1712345678901234567.tmp",  // another file's
      ".doc.pdf." + ended + "-.tmp",                         // not names a save makes
      ".doc.pdf.0" + ended + "-17.tmp",
      "doc.pdf." + ended + "-17.tmp",
      ".doc.pdf." + ended + "-17.tmp.bak",
  };
  const std::string original = make_lettered_pdf(2);
  // Each trigger runs once the leftovers are in place; the open goes
  // through the command, the saves through the engine in this process, so
  // that the leftovers can appear between the open and the save.
  struct Case {
    std::string name;
    std::function<void(const fs::path& dir)> trigger;
  } cases[] = {
      {"open",
       [](const fs::path& dir) {
         const auto run = run_driver({request("open", "pdf_open", {{"path", (dir / "doc.pdf").string()}})});
         // An ASSERT in here leaves only the lambda, so the checks after the trigger still run.
         ASSERT_TRUE(run.reply("open").contains("ok")) << run.reply("open").dump();
       }},
      {"save",
       [&](const fs::path& dir) {
         const DocumentId id = open_test_document(original, "doc.pdf");
         auto saved = on_test_engine([&](Engine& engine) -> Result<Json> {
           // This save gives the in-memory document its file, and it already clears the leftovers
           // that the loop below put in place.
           if (auto placed = save_document(engine, id, (dir / "doc.pdf").string()); !placed) return placed;
           // Written again for that reason, so that the plain save that follows is the one being
           // tested.
           for (const auto& name : leftovers) write_fixture(dir / name, "partial");
           return save_document(engine, id, std::nullopt);
         });
         ASSERT_TRUE(saved) << saved.error().message;
       }},
      {"save as",
       [&](const fs::path& dir) {
         const DocumentId id = open_test_document(original, "source.pdf");
         // The document was opened under another name, so the leftovers that go are found by the
         // target's name and not by the source's.
         auto saved = on_test_engine(
             [&](Engine& engine) { return save_document(engine, id, (dir / "doc.pdf").string()); });
         ASSERT_TRUE(saved) << saved.error().message;
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The distance from the start of the array is the index of the case, 0 to 2, which gives each
    // case a folder of its own.
    const fs::path dir = fresh_test_dir("save-leftovers-" + std::to_string(&test - cases));
    write_fixture(dir / "doc.pdf", original);
    write_fixture(dir / "other.pdf", original);
    for (const auto& name : leftovers) write_fixture(dir / name, "partial");
    for (const auto& name : kept) write_fixture(dir / name, "partial");

    test.trigger(dir);

    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
    // Comparing the content covers removal too, since a missing file reads as empty.
    for (const auto& name : kept) EXPECT_EQ(read_file(dir / name), "partial") << name;
    EXPECT_EQ(inspect_pages(dir / "doc.pdf").size(), 2u);
  }
}
