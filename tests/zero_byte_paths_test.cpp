// A path holding a zero byte would reach the system cut short at that byte
// ("secret.bin\0.pdf" naming secret.bin). Every command that takes a path,
// and the start-up arguments, must treat such a path as one the system
// cannot take, before touching any file.

#include <gtest/gtest.h>

#include <functional>

#include "files/opened_files.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

TEST(ZeroBytePaths, AreRefusedByEveryCommandThatTakesAPath) {
  const fs::path dir = fresh_test_dir("zero-byte-paths");
  const std::string pdf = make_lettered_pdf(1);
  write_fixture(dir / "secret.bin", pdf);
  write_fixture(dir / "victim.txt", "keep me");
  const fs::path document = write_fixture(dir / "document.pdf", pdf);
  auto cut = [&](const std::string& name) { return (dir / name).string() + std::string(1, '\0') + ".pdf"; };

  const auto run = run_driver({
      request("doc", "pdf_open", {{"path", document.string()}}),
      request("open", "pdf_open", {{"path", cut("secret.bin")}}),
      request("save as", "pdf_save_as", {{"doc", 1}, {"path", cut("victim.txt")}}),
      request("touch", "library_touch", {{"path", cut("document.pdf")}, {"name", "x"}, {"pageCount", 1}}),
      request("recent", "library_recent"),
      request("state", "pdf_state", {{"doc", 1}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("doc").contains("ok"));

  struct Case {
    std::string name;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"open", [&] { EXPECT_EQ(run.reply("open")["err"]["code"], "FILE_NOT_FOUND"); }},
      {"save as",
       [&] {
         EXPECT_EQ(run.reply("save as")["err"]["code"], "SAVE_FAILED");
         EXPECT_EQ(read_file_bytes(dir / "victim.txt"), "keep me");
         EXPECT_EQ(run.reply("state")["ok"]["path"], document.string());
       }},
      {"library",
       [&] {
         const auto& recent = run.reply("recent")["ok"];
         ASSERT_EQ(recent.size(), 1u);
         EXPECT_EQ(recent[0]["exists"], false);
       }},
      {"start-up arguments",
       [&] {
         OpenedFilesQueue queue;
         const std::vector<std::string> arguments = {cut("document.pdf"), cut("secret.bin")};
         EXPECT_FALSE(queue.add_arguments(arguments, dir));
         EXPECT_TRUE(queue.take().empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
  // Nothing new appeared in the folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3u);
}
