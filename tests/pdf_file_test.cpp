// PDF path rules, reading PDF files and the atomic file write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "files/pdf_file.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Looks at the direct entries of the folder, not at subfolders, so pass the folder in which the
// temporary file would have been made.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

// The span does not own its bytes. A string made inside a call's arguments lives until that call
// is over, so passing the result straight on works; storing it would leave it dangling.
std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(PdfPath, ExtensionRules) {
  // Letter case does not matter, and the last dot of the file name decides: a dot in a folder name
  // or earlier in the name is ignored.
  for (const char* yes : {"scan.pdf", "scan.PDF", "scan.Pdf", "/a/b.c/d.pdf", "x.y.pdf"}) {
    EXPECT_TRUE(is_pdf_path(yes)) << yes;
  }
  // A bare ".pdf" is a name without an extension, and a path ending in a slash has no file name at
  // all, whatever the folder is called.
  for (const char* no : {"scan.pdf.bak", "scan", ".pdf", "pdf", "/a/b.pdf/c", "dir.pdf/", ""}) {
    EXPECT_FALSE(is_pdf_path(no)) << no;
  }
}

TEST(ReadPdfFile, RefusesWhatIsNotARegularPdfFile) {
  const fs::path dir = fresh_test_dir("read-pdf");
  // Eight visible characters and a line feed make the 9 bytes expected below.
  write_fixture(dir / "real.pdf", "%PDF-1.7\n");
  write_fixture(dir / "empty.pdf", "");
  fs::create_directories(dir / "bundle.pdf");
  fs::create_symlink(dir / "real.pdf", dir / "link.pdf");
  // The target gone.pdf is never created, so this link leads nowhere.
  fs::create_symlink(dir / "gone.pdf", dir / "dangling.pdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);

  struct Case {
    const char* name;
    const char* code;  // empty: read
    size_t size;
  };
  // No real.txt exists, yet it gives NOT_A_PDF where missing.pdf gives FILE_NOT_FOUND: the name is
  // judged before the disk is consulted. The empty file is read successfully, so contents are not
  // judged here.
  const Case cases[] = {
      {"real.pdf", "", 9}, {"link.pdf", "", 9}, {"empty.pdf", "", 0},
      {"bundle.pdf", "FILE_NOT_FOUND", 0}, {"dangling.pdf", "FILE_NOT_FOUND", 0},
      {"missing.pdf", "FILE_NOT_FOUND", 0}, {"real.txt", "NOT_A_PDF", 0},
      {"pipe.pdf", "FILE_NOT_FOUND", 0},
  };
  for (const auto& c : cases) {
    auto read = read_pdf_file(dir / c.name);
    if (std::string(c.code).empty()) {
      ASSERT_TRUE(read.has_value()) << c.name;
      EXPECT_EQ((*read)->size(), c.size);
    } else {
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error(), command_error(c.code)) << c.name;
    }
  }
}

// The path is swapped between a PDF file and a named pipe while it is read
// again and again: a read that met the pipe at the open must refuse it at
// once instead of waiting for a writer that never comes.
TEST(ReadPdfFile, APathSwappedForAPipeIsRefusedWithoutWaiting) {
  const fs::path dir = fresh_test_dir("read-pdf-swap");
  const fs::path path = write_fixture(dir / "doc.pdf", "%PDF-1.7\n");
  const fs::path pipe = dir / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // An exchange swaps both names in one step, so the path exists at every moment and a read never
  // fails merely because it is absent. This first call also finds out whether the file system
  // supports it.
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "this file system cannot exchange two names";
  }

  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
  });
  constexpr int kReads = 20000;
  // Atomic because this thread polls the count while the reader thread raises it.
  std::atomic<int> reads = 0;
  std::atomic<int> unexpected = 0;
  std::thread reader([&] {
    for (int i = 0; i < kReads; ++i) {
      auto read = read_pdf_file(path);
      // Two outcomes are right: the 9 bytes of the PDF file, or FILE_NOT_FOUND when the pipe was
      // met. Anything else counts as unexpected.
      if (read ? (*read)->size() != 9 : read.error() != command_error("FILE_NOT_FOUND")) ++unexpected;
      ++reads;
    }
  });
  // Polling against a deadline instead of joining at once: if a read did block on the pipe, a
  // plain join would hang the test rather than fail it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (reads < kReads && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Taken before the stuck read is freed, because the count may go on rising afterwards.
  const bool finished = reads == kReads;
  stop = true;
  // The swapping has to end first, so that the two names hold still while they are opened below.
  swapper.join();
  if (!finished) {
    // Free a read stuck in the open of the pipe, under whichever name it has.
    for (const fs::path& name : {path, pipe}) {
      // Opening the write end releases a reader blocked in its own open. O_NONBLOCK keeps this
      // call from waiting if no reader is there, and without O_TRUNC the regular file keeps its
      // contents.
      const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  // The reader uses local variables by reference, so it must have ended before they go out of
  // scope.
  reader.join();
  EXPECT_TRUE(finished) << "a read waited on the pipe";
  EXPECT_EQ(unexpected, 0);
}

TEST(ReadPdfFile, SizeLimitIsCheckedBeforeReading) {
  const fs::path dir = fresh_test_dir("read-pdf-size");
  const fs::path file = dir / "sparse.pdf";
  { std::ofstream(file) << ""; }
  // One byte over the limit, sparse, so nothing is actually written.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kMaxPdfFileBytes + 1)), 0);
  // The file is all hole, so its length is the one thing that can be objected to.
  EXPECT_EQ(read_pdf_file(file).error(), command_error("FILE_TOO_LARGE"));
  fs::remove(file);
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFile) {
  const fs::path dir = fresh_test_dir("atomic-replace");
  const fs::path target = dir / "out.pdf";
  // The old text is longer on purpose: overwriting in place without truncating would leave "new
  // contents that are longer".
  write_fixture(target, "old contents that are longer");
  ASSERT_TRUE(write_file_atomic(target, as_bytes("new")).has_value());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_TRUE(leftovers(dir).empty());

  // A bare name is written in the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  // Such a name has an empty parent path, so the folder for the temporary file cannot simply be
  // taken from it.
  ASSERT_TRUE(write_file_atomic("bare.pdf", as_bytes("bare")).has_value());
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  fs::current_path(before);
  EXPECT_EQ(read_text(dir / "bare.pdf"), "bare");
}

TEST(WriteFileAtomic, KeepsTheReplacedFilesPermissions) {
  const fs::path dir = fresh_test_dir("atomic-mode");
  const fs::path target = write_fixture(dir / "private.pdf", "secret");
  // A newly created file usually gets wider permissions than 0600. If the temporary file's own
  // mode survived the rename, a private document would become readable to others.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomic(target, as_bytes("still secret")).has_value());
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits that stat returns along with the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(WriteFileAtomic, FailureLeavesTheOldFileAndNothingElse) {
  const fs::path dir = fresh_test_dir("atomic-fail");
  // The missing parent folder must be reported and not created.
  auto missing = write_file_atomic(dir / "no-such-folder" / "out.pdf", as_bytes("x"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "SAVE_FAILED");
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

  // A target that cannot be replaced (a non-empty folder stands in its way):
  // the rename fails after the temporary file was written.
  const fs::path blocked = dir / "blocked.pdf";
  // The inner folder makes the target non-empty, and it must still be there after the refusal.
  fs::create_directories(blocked / "inside");
  auto refused = write_file_atomic(blocked, as_bytes("new"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "SAVE_FAILED");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_TRUE(leftovers(dir).empty());
}

// Names up to the system's limit (255 bytes) save although the temporary
// name adds a process id and a time to them.
TEST(WriteFileAtomic, NamesUpToTheLimitSave) {
  const fs::path dir = fresh_test_dir("atomic-long-names");
  // Repeats the unit while it fits before the 4 bytes of ".pdf", then pads with x. For 255 and the
  // two-byte é: 125 units give 250 bytes, one x makes 251, and the extension brings it to 255.
  auto name_of = [](size_t length, const std::string& unit) {
    std::string name;
    while (name.size() + unit.size() + 4 <= length) name += unit;
    name += std::string(length - 4 - name.size(), 'x');
    return name + ".pdf";
  };
  const std::string names[] = {name_of(224, "a"), name_of(225, "a"), name_of(255, "a"),
                               name_of(255, "\xc3\xa9")};  // é: a cut must not split one
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    // Checks the helper itself, since a name of the wrong length would miss the limit under test.
    ASSERT_EQ(name.size(), name == names[0] ? 224u : name == names[1] ? 225u : 255u);
    const fs::path target = dir / name;
    ASSERT_TRUE(write_file_atomic(target, as_bytes("first")).has_value());
    // The first write creates the file and this one replaces it, so both cases are tried at each
    // length.
    auto again = write_file_atomic(target, as_bytes("second"));
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(read_text(target), "second");
    EXPECT_TRUE(leftovers(dir).empty());
  }
}

// Saving through a symbolic link writes the file the link leads to, in that
// file's folder, and leaves the link in place.
TEST(WriteFileAtomic, ThroughSymbolicLinksTheLinkStays) {
  const fs::path dir = fresh_test_dir("atomic-links");
  const fs::path real = dir / "real";
  const fs::path links = dir / "links";
  fs::create_directories(real);
  fs::create_directories(links);
  write_fixture(real / "a.pdf", "old a");
  write_fixture(real / "b.pdf", "old b");
  write_fixture(real / "c.pdf", "old c");
  fs::create_symlink(real / "a.pdf", links / "absolute.pdf");
  // A relative target counts from the link's own folder, not from the current folder of the
  // process.
  fs::create_symlink("../real/b.pdf", links / "relative.pdf");
  fs::create_symlink("relative.pdf", links / "chain.pdf");  // -> relative.pdf -> ../real/b.pdf
  // The file new.pdf does not exist yet, so saving through this link has to create it in the real
  // folder.
  fs::create_symlink("../real/new.pdf", links / "dangling.pdf");
  // A link to itself never reaches a file, so following it must end in an error and not run on
  // forever.
  fs::create_symlink("loop.pdf", links / "loop.pdf");

  struct Case {
    std::string link;
    fs::path written;  // empty: refused
  } cases[] = {
      {"absolute.pdf", real / "a.pdf"},
      {"relative.pdf", real / "b.pdf"},
      {"chain.pdf", real / "b.pdf"},
      {"dangling.pdf", real / "new.pdf"},
      {"loop.pdf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const fs::path link = links / c.link;
    // Read before the save as the stored text, so the later comparison would notice a link
    // rewritten to another spelling of the same file.
    const fs::path pointed_to = fs::read_symlink(link);
    // The link's name is part of the contents because two links lead to b.pdf: after "new
    // relative.pdf", the chain's check passes only if "new chain.pdf" was really written.
    auto saved = write_file_atomic(link, as_bytes("new " + c.link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), pointed_to);
    if (c.written.empty()) {
      ASSERT_FALSE(saved.has_value());
      EXPECT_EQ(saved.error().code, "SAVE_FAILED");
      continue;
    }
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    EXPECT_EQ(read_text(c.written), "new " + c.link);
    EXPECT_TRUE(leftovers(real).empty());
    EXPECT_TRUE(leftovers(links).empty());
  }
  // None of the links leads to c.pdf, so it must come through all these saves untouched.
  EXPECT_EQ(read_text(real / "c.pdf"), "old c");
}
