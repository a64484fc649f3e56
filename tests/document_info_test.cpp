// "pdf_info" through the headless driver: metadata, version, sizes, form and
// the permissions of the standard security handler.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"

namespace fs = std::filesystem;

// One driver process opens three files and asks for the info of each. Documents get their ids in
// the order they open (1, 2, 3), so the "doc" numbers below hold only while the opens stay in this
// order and all succeed.
TEST(DocumentInfo, ReportsTrimmedMetadataSizesAndForm) {
  const fs::path dir = fresh_test_dir("info-metadata");
  // Only the first page gets its own size. The second keeps the fixture's default, so the expected
  // "pageSize" of 595 by 842 shows that the first page's size is the one reported.
  std::vector<FixturePage> pages(2);
  pages[0].width = 595;
  pages[0].height = 842;
  const std::string described = with_info(make_pdf(pages), {
      {"Title", "(  Report  )"},
      {"Author", "()"},
      {"Subject", "(   )"},
      {"Keywords", "<FEFF00DC0062006500720020>"},  // "Über " in UTF-16BE
      {"Creator", "<FEFF3000004130003000>"},       // ideographic spaces around "A"
      {"CreationDate", "(D:20240102030405+01'00')"},
      {"ModDate", "<FEFFD800>"},                   // an unpaired surrogate
  });
  // The bytes stay in `described` after they are written, because the expected "fileSize" is taken
  // from them.
  const fs::path file = write_fixture(dir / "described.pdf", described);
  const fs::path form = write_fixture(
      dir / "form.pdf", edit_pdf(make_lettered_pdf(1), [](QPDF& qpdf) {
        // An /AcroForm with an empty /Fields array is already enough for "hasForm" to be true.
        qpdf.getRoot().replaceKey("/AcroForm", QPDFObjectHandle::parse("<< /Fields [] >>"));
      }));
  const fs::path empty = write_fixture(dir / "empty.pdf", make_pdf({}));

  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_info", {{"doc", 1}}),
                               request(3, "pdf_open", {{"path", form.string()}}),
                               request(4, "pdf_info", {{"doc", 2}}),
                               request(5, "pdf_open", {{"path", empty.string()}}),
                               request(6, "pdf_info", {{"doc", 3}})});
  ASSERT_EQ(run.exit_code, 0);
  // Values are trimmed, and one with nothing left becomes null: "(  Report  )" gives "Report",
  // while "()" and "(   )" give null, just like the producer that was never set. The creation date
  // comes back as its raw PDF string, not parsed. The lone surrogate in ModDate cannot be decoded,
  // so "modified" is null too.
  const DriverJson expected = {
      {"title", "Report"},
      {"author", nullptr},
      {"subject", nullptr},
      {"keywords", "Über"},
      {"creator", "A"},
      {"producer", nullptr},
      {"created", "D:20240102030405+01'00'"},
      {"modified", nullptr},
      {"version", "1.7"},
      {"pageCount", 2},
      {"fileSize", described.size()},
      {"path", file.string()},
      {"encrypted", false},
      {"pageSize", {595, 842}},
      {"hasForm", false},
      {"canPrint", true},
      {"canCopy", true},
      {"canModify", true},
  };
  // Compared as text so that the order of the keys counts too.
  EXPECT_EQ(run.reply(2)["ok"].dump(), expected.dump());

  EXPECT_EQ(run.reply(4)["ok"]["hasForm"], true);
  // A document without pages still answers; it has no first page to measure, so its size is null
  // and not an error.
  const auto& empty_info = run.reply(6)["ok"];
  EXPECT_EQ(empty_info["pageCount"], 0);
  EXPECT_EQ(empty_info["pageSize"], nullptr);
}

TEST(DocumentInfo, VersionComesFromTheFileHeader) {
  const fs::path dir = fresh_test_dir("info-version");
  const std::string base = make_lettered_pdf(1);  // starts with "%PDF-1.7"
  // The second value is what "version" must say. Versions the program knows come back as written,
  // and 1.8 becomes "Other(18)", its two digits run together.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.4", "1.4"}, {"1.0", "1.0"}, {"2.0", "2.0"}, {"1.8", "Other(18)"}};
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    // The first 8 bytes, "%PDF-1.7", are swapped for a header of the same length, so every byte
    // offset in the cross-reference table still fits.
    const fs::path file = write_fixture(dir / ("v" + std::to_string(i) + ".pdf"),
                                        "%PDF-" + cases[i].first + base.substr(8));
    // Request ids go in pairs: case 2 opens with id 4, asks with id 5 and is document 3.
    requests.push_back(request(2 * i, "pdf_open", {{"path", file.string()}}));
    requests.push_back(request(2 * i + 1, "pdf_info", {{"doc", i + 1}}));
  }
  const auto run = run_driver(requests);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.reply(2 * i + 1)["ok"]["version"], cases[i].second) << "header " << cases[i].first;
  }
}

// Printing is bit 3, modifying bit 4 and copying bit 5 under every revision of
// the standard security handler. Bit 10 (extraction for accessibility) must
// not count as copying, and AES-256 files keep their restrictions.
TEST(DocumentInfo, PermissionsFollowTheSecurityHandlerFlags) {
  const fs::path dir = fresh_test_dir("info-permissions");
  const std::string plain = make_lettered_pdf(1);
  // One encrypted file, and what "pdf_info" must report about it.
  struct Case {
    std::string name;
    int revision;  // 0: not encrypted
    // Permissions left out of the initializer are granted, as the "r6-all" row shows with its
    // empty braces.
    FixturePermissions granted;
    std::string user_password;
    bool print, copy, modify;
  };
  const std::vector<Case> cases = {
      {"plain", 0, {}, "", true, true, true},
      {"r2-no-print-no-copy", 2, {.print = false, .copy = false}, "user", false, false, true},
      {"r2-no-modify", 2, {.modify = false}, "user", true, true, false},
      {"r3-no-copy", 3, {.copy = false}, "user", true, false, true},
      {"r3-copy-without-accessibility", 3, {.accessibility = false}, "user", true, true, true},
      {"r3-low-quality-print-no-modify", 3, {.print_high_quality = false, .modify = false}, "user", true,
       true, false},
      {"r3-no-print", 3, {.print = false}, "user", false, true, true},
      {"r4-no-copy", 4, {.copy = false}, "user", true, false, true},
      {"r5-no-copy-no-print", 5, {.print = false, .copy = false}, "user", false, false, true},
      {"r6-no-copy", 6, {.copy = false}, "user", true, false, true},
      {"r6-all", 6, {}, "user", true, true, true},
      {"r6-no-print-no-modify", 6, {.print = false, .modify = false}, "user", false, true, false},
      // Restricted without an open password: the most common kind.
      {"r6-owner-only-no-copy", 6, {.copy = false}, "", true, false, true},
      // A revision the standard handler does not define: what its bits
      // mean is unknown, so nothing is reported as forbidden.
      {"r7-unknown", 7, {.print = false, .modify = false, .copy = false}, "", true, true, true},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Revision 7 is first encrypted as 6, the highest the helper is asked for, and relabelled
    // below.
    std::string bytes =
        c.revision == 0 ? plain
                        : encrypt_pdf_with_permissions(plain, c.user_password, "owner", std::min(c.revision, 6),
                                                       c.granted);
    if (c.revision == 7) {
      // The replacement is as long as the text it replaces, so no offset moves. The assertion
      // stops the test if the writer ever spells the entry differently; otherwise the case would
      // quietly test revision 6 again.
      const size_t at = bytes.find("/R 6");
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 4, "/R 7");  // PDFium opens it as it would revision 6
    }
    const fs::path file = write_fixture(dir / (c.name + ".pdf"), bytes);
    DriverJson open_args = {{"path", file.string()}};
    // The key is left out where the user password is empty, so those files must open with no
    // password at all.
    if (!c.user_password.empty()) open_args["password"] = c.user_password;
    requests.push_back(request(2 * i, "pdf_open", open_args));
    requests.push_back(request(2 * i + 1, "pdf_info", {{"doc", i + 1}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run.reply(2 * i).contains("ok")) << run.reply(2 * i).dump();
    const auto& info = run.reply(2 * i + 1)["ok"];
    EXPECT_EQ(info["canPrint"], c.print);
    EXPECT_EQ(info["canCopy"], c.copy);
    EXPECT_EQ(info["canModify"], c.modify);
    // "encrypted" means that a password was needed to open the file. The owner-only file and the
    // revision 7 file are encrypted on disk but report false.
    EXPECT_EQ(info["encrypted"], !c.user_password.empty());
  }
}
