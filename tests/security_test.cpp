// Protecting documents with passwords and permissions, and removing
// protection, through the headless driver; the files are checked with qpdf
// as an independent reader.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// The options describe the whole protection wanted, so an empty object asks for its removal. Some
// tests add "currentPassword" to prove the right to change it.
DriverJson apply(const DriverJson& id, int doc, DriverJson options) {
  return request(id, "pdf_security_apply", {{"doc", doc}, {"options", std::move(options)}});
}

DriverJson info(const DriverJson& id, int doc) { return request(id, "pdf_security_info", {{"doc", doc}}); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Every combination of the three permissions, each protected with an open
// and a permissions password, written out and read back by qpdf.
TEST(Security, ProtectionWritesRevisionSixWithThePermissionValueOfEachCombination) {
  struct Row {
    bool print, copy, edit;
    // The permission value as a signed number. All rights give -4. Withholding print takes off
    // 2052 (2048 + 4), copy 16, and edit 1320 (1024 + 256 + 32 + 8). With all three withheld: -4 -
    // 2052 - 16 - 1320 = -3392.
    int p;
  };
  const Row rows[] = {{true, true, true, -4},       {true, true, false, -1324}, {true, false, true, -20},
                      {true, false, false, -1340},  {false, true, true, -2056}, {false, true, false, -3376},
                      {false, false, true, -2072},  {false, false, false, -3392}};
  const fs::path dir = fresh_test_dir("security-rows");
  const fs::path source = write_fixture(dir / "plain.pdf", make_lettered_pdf(2));
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The driver numbers documents from 1 in the order they are opened. The same source is opened
    // once per row, so each row starts from an unprotected document of its own.
    const int doc = static_cast<int>(i) + 1;
    requests.push_back(request("open" + std::to_string(i), "pdf_open", {{"path", source.string()}}));
    requests.push_back(apply("apply" + std::to_string(i), doc,
                             {{"openPassword", "open"}, {"permissionsPassword", "owner"},
                              {"allowPrint", rows[i].print}, {"allowCopy", rows[i].copy},
                              {"allowEdit", rows[i].edit}}));
    requests.push_back(info("info" + std::to_string(i), doc));
    requests.push_back(request("save" + std::to_string(i), "pdf_save_as",
                               {{"doc", doc}, {"path", (dir / ("row" + std::to_string(i) + ".pdf")).string()}}));
  }
  const auto run = run_driver(requests);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const auto& state = run.reply("apply" + std::to_string(i));
    // An error reply has no "ok" to look into, so the test ends here and prints it.
    ASSERT_TRUE(state.contains("ok")) << state.dump();
    EXPECT_EQ(state["ok"]["encrypted"], true);
    EXPECT_EQ(state["ok"]["undoLabel"], "security");
    // The engine holds the permissions password, which grants every right.
    EXPECT_EQ(run.reply("info" + std::to_string(i))["ok"],
              DriverJson::parse(R"({"encrypted":true,"method":"aes256","hasOpenPassword":true,"canPrint":true,)"
                                R"("canCopy":true,"canEdit":true,"fullAccess":true})"));
    const fs::path file = dir / ("row" + std::to_string(i) + ".pdf");
    // Opened with the permissions password here and with the open password further down, so both
    // are proven to work.
    const auto shown = run_qpdf_tool("--show-encryption --password=owner " + file.string());
    EXPECT_TRUE(contains(shown.output, "R = 6")) << shown.output;
    // The line break ends the number. Without it "P = -20" would also be found in "P = -2056" and
    // "P = -2072".
    EXPECT_TRUE(contains(shown.output, "P = " + std::to_string(rows[i].p) + "\n")) << shown.output;
    EXPECT_TRUE(contains(shown.output, "stream encryption method: AESv3")) << shown.output;
    EXPECT_EQ(run_qpdf_tool("--check --password=open " + file.string()).exit_code, 0);
    EXPECT_EQ(page_texts(file, "open"), (std::vector<std::string>{"A", "B"}));
  }
}

// What qpdf says a file needs, and what the program reports, after each kind
// of protection and after its removal; undo brings the protection back.
TEST(Security, OpenPasswordPermissionsOnlyAndRemovalAsReadersSeeThem) {
  const fs::path dir = fresh_test_dir("security-kinds");
  const fs::path source = write_fixture(dir / "plain.pdf", make_lettered_pdf(1));
  const fs::path with_open = dir / "open.pdf", owner_only = dir / "owner.pdf", removed = dir / "removed.pdf";
  // One document goes through all the kinds in turn. Each accepted apply replaces the protection
  // before it, and each save as keeps a copy of that stage for qpdf. The three applies that are
  // refused come first, while the document is still plain.
  const auto run = run_driver({
      request("a", "pdf_open", {{"path", source.string()}}),
      info("plain-info", 1),
      apply("nothing", 1, DriverJson::object()),
      apply("copy-needs-owner", 1, {{"openPassword", "u"}, {"allowCopy", false}}),
      apply("same-passwords", 1, {{"openPassword", "u"}, {"permissionsPassword", "u"}, {"allowPrint", false}}),
      apply("open", 1, {{"openPassword", "u"}}),
      request("save-open", "pdf_save_as", {{"doc", 1}, {"path", with_open.string()}}),
      apply("owner-only", 1, {{"permissionsPassword", "o"}, {"allowPrint", false}}),
      info("owner-info", 1),
      request("save-owner", "pdf_save_as", {{"doc", 1}, {"path", owner_only.string()}}),
      apply("remove", 1, DriverJson::object()),
      info("removed-info", 1),
      request("save-removed", "pdf_save_as", {{"doc", 1}, {"path", removed.string()}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
      info("undone-info", 1),
      request("reopen", "pdf_open", {{"path", with_open.string()}, {"password", "u"}}),
      info("reopened-info", 2),
  });
  EXPECT_EQ(run.reply("plain-info")["ok"],
            DriverJson::parse(R"({"encrypted":false,"method":null,"hasOpenPassword":false,"canPrint":true,)"
                              R"("canCopy":true,"canEdit":true,"fullAccess":true})"));
  // Empty options mean removal, and there is nothing to remove yet.
  EXPECT_EQ(run.error_code("nothing"), "NOT_ENCRYPTED");
  // A restriction needs a permissions password, since without one nobody could be asked for it
  // later.
  EXPECT_EQ(run.error_code("copy-needs-owner"), "PERMISSIONS_PASSWORD_REQUIRED");
  // Equal passwords count as having no permissions password: whoever can open the file would also
  // hold every right.
  EXPECT_EQ(run.error_code("same-passwords"), "PERMISSIONS_PASSWORD_REQUIRED");
  ASSERT_TRUE(run.reply("open").contains("ok")) << run.reply("open").dump();
  EXPECT_EQ(run.reply("open")["ok"]["revision"], 2) << "refused requests leave the revision alone";

  // Anyone can open a file protected only by a permissions password.
  EXPECT_EQ(run.reply("owner-info")["ok"]["hasOpenPassword"], false);
  // The state's flag is false here although the saved file is encrypted; in the test above, with
  // an open password, it is true.
  EXPECT_EQ(run.reply("owner-only")["ok"]["encrypted"], false);
  // qpdf answers through its exit code: 0 when a password is needed, 3 when the file is encrypted
  // but opens without one, and 2 when it is not encrypted.
  EXPECT_EQ(run_qpdf_tool("--requires-password " + with_open.string()).exit_code, 0);
  EXPECT_EQ(run_qpdf_tool("--requires-password " + owner_only.string()).exit_code, 3);
  EXPECT_EQ(run_qpdf_tool("--requires-password " + removed.string()).exit_code, 2);
  // The same value as in the row above where only printing is withheld. No password is passed, as
  // this file opens without one.
  EXPECT_TRUE(contains(run_qpdf_tool("--show-encryption " + owner_only.string()).output, "P = -2056"));

  EXPECT_EQ(run.reply("removed-info")["ok"]["encrypted"], false);
  // The step undone is the removal, so what returns is the protection with just a permissions
  // password.
  EXPECT_EQ(run.reply("undone-info")["ok"]["encrypted"], true);
  EXPECT_EQ(run.reply("reopened-info")["ok"]["hasOpenPassword"], true);
}

// A document whose held password does not grant every permission bit can
// only be changed with its owner password, in the order of the checks.
TEST(Security, RestrictedDocumentsAskForTheirOwnerPassword) {
  const fs::path dir = fresh_test_dir("security-restricted");
  const std::string plain = make_lettered_pdf(1);
  FixturePermissions no_copy;
  no_copy.copy = false;
  // Print, copy and edit stay allowed; only high-quality printing is withheld.
  FixturePermissions low_print;
  low_print.print_high_quality = false;
  // An empty user password lets anyone open the file, but with no more than the granted rights.
  const fs::path restricted =
      write_fixture(dir / "restricted.pdf", encrypt_pdf_with_permissions(plain, "", "owner", 6, no_copy));
  // This one needs a password to open and uses revision 4, so the owner check is tried on another
  // revision as well.
  const fs::path user_locked =
      write_fixture(dir / "user.pdf", encrypt_pdf_with_permissions(plain, "user", "owner", 4, no_copy));
  const fs::path almost_open =
      write_fixture(dir / "almost.pdf", encrypt_pdf_with_permissions(plain, "", "owner", 6, low_print));
  // The restricted file is opened twice: as document 1 without a password, where changes are
  // refused, and as document 3 with the owner password, where the same kind of change goes
  // through. The refused attempts on documents 1 and 2 come before the accepted ones and must not
  // stand in their way.
  const auto run = run_driver({
      request("a", "pdf_open", {{"path", restricted.string()}}),
      info("info", 1),
      apply("no-current", 1, DriverJson::object()),
      apply("empty-current", 1, {{"currentPassword", ""}}),
      apply("wrong-current", 1, {{"currentPassword", "guess"}}),
      request("b", "pdf_open", {{"path", user_locked.string()}, {"password", "user"}}),
      apply("user-as-owner", 2, {{"currentPassword", "user"}}),
      apply("owner", 2, {{"currentPassword", "owner"}}),
      info("after-removal", 2),
      request("c", "pdf_open", {{"path", restricted.string()}, {"password", "owner"}}),
      apply("held-owner", 3, {{"openPassword", "new"}}),
      request("d", "pdf_open", {{"path", almost_open.string()}}),
      info("almost-info", 4),
      apply("almost-remove", 4, DriverJson::object()),
  });
  // The method and the missing open password are reported although the document is held without
  // the owner password.
  EXPECT_EQ(run.reply("info")["ok"],
            DriverJson::parse(R"({"encrypted":true,"method":"aes256","hasOpenPassword":false,"canPrint":true,)"
                              R"("canCopy":false,"canEdit":true,"fullAccess":false})"));
  EXPECT_EQ(run.error_code("no-current"), "OWNER_PASSWORD_REQUIRED");
  // An empty current password is treated as none given, so the answer is to ask for one and not
  // that it is wrong.
  EXPECT_EQ(run.error_code("empty-current"), "OWNER_PASSWORD_REQUIRED");
  EXPECT_EQ(run.error_code("wrong-current"), "PASSWORD_INCORRECT");
  // "user" did open this document, but it is checked as an owner password and fails as such.
  EXPECT_EQ(run.error_code("user-as-owner"), "PASSWORD_INCORRECT");
  // No new passwords were sent along with the owner password, so this is a removal, as the info
  // request behind it confirms.
  ASSERT_TRUE(run.reply("owner").contains("ok")) << run.reply("owner").dump();
  EXPECT_EQ(run.reply("after-removal")["ok"]["encrypted"], false);
  // The password given at opening was already the owner's, so no current password has to be sent.
  EXPECT_TRUE(run.reply("held-owner").contains("ok")) << run.reply("held-owner").dump();
  // Print, copy and edit alone are not every right: removing the rest of
  // the protection still takes the owner password.
  EXPECT_EQ(run.reply("almost-info")["ok"]["fullAccess"], true);
  EXPECT_EQ(run.error_code("almost-remove"), "OWNER_PASSWORD_REQUIRED");
}
