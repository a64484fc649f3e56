// "app_info" and "app_licenses": the texts kept beside the PDFium library.

#include <gtest/gtest.h>

#include "app/app_info.h"
#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The folder the build stages PDFium and its texts in, beside the driver.
fs::path staged_pdfium_dir() { return fs::path(QV_DRIVER).parent_path() / "pdfium"; }

}  // namespace

// Checks the version line, data folder and licence text by two paths. The first two tests send
// both commands to a driver process, which finds the library's folder itself; the last calls
// app_info_json and app_licenses_text directly with a folder, or with none. Together they fix how
// blanks, bad bytes and absent files show up in the answers.
TEST(AppInfo, ReadsTheTextsStagedBesideThePdfiumLibrary) {
  const fs::path home = fresh_test_dir("app-info-staged");
  const auto run = run_driver({request(1, "app_info"), request(2, "app_licenses")}, {.home = home});
  ASSERT_EQ(run.exit_code, 0);
  const auto& info = run.reply(1)["ok"];
  std::vector<std::string> keys;
  for (auto it = info.begin(); it != info.end(); ++it) keys.push_back(it.key());
  // Comparing vectors makes the key order count: sorted keys would put dataDir first and fail
  // here.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "pdfium", "dataDir"}));
  EXPECT_EQ(info["version"], "0.1.1");
  const std::string version = info["pdfium"];
  EXPECT_NE(version.find("PDFium"), std::string::npos);
  EXPECT_EQ(version.find('\n'), std::string::npos);
  EXPECT_EQ(info["dataDir"], driver_data_dir(home).string());
  EXPECT_EQ(run.reply(2)["ok"], read_file_bytes(staged_pdfium_dir() / "LICENSE") + "\n\n" +
                                    read_file_bytes(staged_pdfium_dir() / "THIRD_PARTY_NOTICES"));
}

TEST(AppInfo, FollowsTheLibraryNamedByTheEnvironment) {
  const fs::path dir = fresh_test_dir("app-info-env");
  // Only the library is linked, not its texts. The link's target has a LICENSE beside it, so a
  // lookup that resolved the link would return that one too.
  fs::create_symlink(staged_pdfium_dir() / "libpdfium.so", dir / "libpdfium.so");
  write_fixture(dir / "VERSION", "build  7\n\t lts\n");
  write_fixture(dir / "THIRD_PARTY_NOTICES", "notices\n");
  const auto run = run_driver({request(1, "app_info"), request(2, "app_licenses")},
                              {.environment = {"PDFIUM_DYNAMIC_LIB_PATH=" + dir.string()}});
  // Each run of blanks becomes one space and the trailing newline goes.
  EXPECT_EQ(run.reply(1)["ok"]["pdfium"], "build 7 lts");
  EXPECT_EQ(run.reply(2)["ok"], "notices\n");  // no LICENSE: the notices alone, nothing in front
}

TEST(AppInfo, LeavesOutWhatCannotBeRead) {
  struct Case {
    std::string name;
    std::optional<std::string> version, license, notices;  // none: no such file
    // Null when VERSION is missing or not valid UTF-8, but an empty string when it was read and
    // holds only blanks.
    Json pdfium;
    std::string licenses;
  };
  const std::string nbsp = "\xC2\xA0", ideographic_space = "\xE3\x80\x80";
  // One bad sequence drops the whole text: C3 needs a continuation byte and 28 is none, so that
  // LICENSE counts as absent and "N" gets no separator.
  const std::vector<Case> cases = {
      {"unicode-blanks", "v1" + nbsp + "r2" + ideographic_space + "\n", "L", "N", "v1 r2", "L\n\nN"},
      {"only-blanks", " \n\t ", "L", std::nullopt, "", "L"},
      {"empty", "", std::nullopt, std::nullopt, "", ""},
      {"missing", std::nullopt, std::nullopt, "N", nullptr, "N"},
      {"not-utf8", "v\xFF", "bad \xC3\x28 text", "N", nullptr, "N"},
  };
  for (const auto& c : cases) {
    const fs::path dir = fresh_test_dir("app-info-" + c.name);
    // An empty string still creates the file, which keeps "empty" apart from "missing".
    if (c.version) write_fixture(dir / "VERSION", *c.version);
    if (c.license) write_fixture(dir / "LICENSE", *c.license);
    if (c.notices) write_fixture(dir / "THIRD_PARTY_NOTICES", *c.notices);
    EXPECT_EQ(app_info_json(dir)["pdfium"], c.pdfium) << c.name;
    EXPECT_EQ(app_licenses_text(dir), c.licenses) << c.name;
  }
  // A folder named like a text is not a text.
  const fs::path dir = fresh_test_dir("app-info-folders");
  fs::create_directories(dir / "LICENSE");
  fs::create_directories(dir / "VERSION");
  EXPECT_EQ(app_info_json(dir)["pdfium"], nullptr);
  EXPECT_EQ(app_licenses_text(dir), "");
  // No library found at all.
  EXPECT_EQ(app_info_json(std::nullopt)["pdfium"], nullptr);
  EXPECT_EQ(app_info_json(std::nullopt)["version"], "0.1.1");
  EXPECT_EQ(app_licenses_text(std::nullopt), "");
}
