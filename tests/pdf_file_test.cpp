// PDF path rules, reading PDF files and the atomic file write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "files/pdf_file.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp")) names.push_back(name);
  }
  return names;
}

std::span<const uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(PdfPath, ExtensionRules) {
  for (const char* yes : {"scan.pdf", "scan.PDF", "scan.Pdf", "/a/b.c/d.pdf", "x.y.pdf"}) {
    EXPECT_TRUE(is_pdf_path(yes)) << yes;
  }
  for (const char* no : {"scan.pdf.bak", "scan", ".pdf", "pdf", "/a/b.pdf/c", "dir.pdf/", ""}) {
    EXPECT_FALSE(is_pdf_path(no)) << no;
  }
}

TEST(ReadPdfFile, RefusesWhatIsNotARegularPdfFile) {
  const fs::path dir = fresh_test_dir("read-pdf");
  write_fixture(dir / "real.pdf", "%PDF-1.7\n");
  write_fixture(dir / "empty.pdf", "");
  fs::create_directories(dir / "bundle.pdf");
  fs::create_symlink(dir / "real.pdf", dir / "link.pdf");
  fs::create_symlink(dir / "gone.pdf", dir / "dangling.pdf");

  struct Case {
    const char* name;
    const char* code;  // empty: read
    size_t size;
  };
  const Case cases[] = {
      {"real.pdf", "", 9}, {"link.pdf", "", 9}, {"empty.pdf", "", 0},
      {"bundle.pdf", "FILE_NOT_FOUND", 0}, {"dangling.pdf", "FILE_NOT_FOUND", 0},
      {"missing.pdf", "FILE_NOT_FOUND", 0}, {"real.txt", "NOT_A_PDF", 0},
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

TEST(ReadPdfFile, SizeLimitIsCheckedBeforeReading) {
  const fs::path dir = fresh_test_dir("read-pdf-size");
  const fs::path file = dir / "sparse.pdf";
  { std::ofstream(file) << ""; }
  // One byte over the limit, sparse, so nothing is actually written.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kMaxPdfFileBytes + 1)), 0);
  EXPECT_EQ(read_pdf_file(file).error(), command_error("FILE_TOO_LARGE"));
  fs::remove(file);
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFile) {
  const fs::path dir = fresh_test_dir("atomic-replace");
  const fs::path target = dir / "out.pdf";
  write_fixture(target, "old contents that are longer");
  ASSERT_TRUE(write_file_atomic(target, as_bytes("new")).has_value());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_TRUE(leftovers(dir).empty());

  // A bare name is written in the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  ASSERT_TRUE(write_file_atomic("bare.pdf", as_bytes("bare")).has_value());
  fs::current_path(before);
  EXPECT_EQ(read_text(dir / "bare.pdf"), "bare");
}

TEST(WriteFileAtomic, KeepsTheReplacedFilesPermissions) {
  const fs::path dir = fresh_test_dir("atomic-mode");
  const fs::path target = write_fixture(dir / "private.pdf", "secret");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomic(target, as_bytes("still secret")).has_value());
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(WriteFileAtomic, FailureLeavesTheOldFileAndNothingElse) {
  const fs::path dir = fresh_test_dir("atomic-fail");
  auto missing = write_file_atomic(dir / "no-such-folder" / "out.pdf", as_bytes("x"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "SAVE_FAILED");
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

  // A target that cannot be replaced (a non-empty folder stands in its way):
  // the rename fails after the temporary file was written.
  const fs::path blocked = dir / "blocked.pdf";
  fs::create_directories(blocked / "inside");
  auto refused = write_file_atomic(blocked, as_bytes("new"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "SAVE_FAILED");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_TRUE(leftovers(dir).empty());
}
