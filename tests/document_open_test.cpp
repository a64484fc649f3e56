// Opening, closing and reporting documents through the headless driver.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

TEST(DocumentOpen, ReportsStateOfAMultiPageDocumentAndClosesOnce) {
  const fs::path dir = fresh_test_dir("open-state");
  std::vector<FixturePage> pages(3);
  pages[2].width = 842;
  pages[2].height = 595;
  const std::string bytes = make_pdf(pages);
  const fs::path file = write_fixture(dir / "three.pdf", bytes);

  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_close", {{"doc", 1}}),
                               request(3, "pdf_close", {{"doc", 1}}),
                               request(4, "pdf_open", {{"path", file.string()}})});
  ASSERT_EQ(run.exit_code, 0);
  const auto& state = run.reply(1)["ok"];
  EXPECT_EQ(state["id"], 1);
  EXPECT_EQ(state["name"], "three.pdf");
  EXPECT_EQ(state["path"], file.string());
  EXPECT_EQ(state["revision"], 1);
  EXPECT_EQ(state["pageCount"], 3);
  EXPECT_EQ(state["pageSizes"], DriverJson::parse("[[612.0,792.0],[612.0,792.0],[842.0,595.0]]"));
  EXPECT_EQ(state["dirty"], false);
  EXPECT_EQ(state["canUndo"], false);
  EXPECT_EQ(state["undoLabel"], nullptr);
  EXPECT_EQ(state["encrypted"], false);
  EXPECT_EQ(state["fileSize"], bytes.size());
  std::vector<std::string> keys;
  for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "path", "revision", "pageCount", "pageSizes",
                                            "dirty", "canUndo", "canRedo", "undoLabel", "redoLabel",
                                            "encrypted", "fileSize"}));
  EXPECT_EQ(run.reply(2)["ok"], true);
  EXPECT_EQ(run.reply(3)["ok"], false);
  EXPECT_EQ(run.reply(4)["ok"]["id"], 2);  // ids are never reused
}

TEST(DocumentOpen, PasswordsOfAnAes256Document) {
  const fs::path dir = fresh_test_dir("open-password");
  const fs::path file = write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 6));
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_open", {{"path", file.string()}, {"password", ""}}),
                               request(3, "pdf_open", {{"path", file.string()}, {"password", "wrong"}}),
                               request(4, "pdf_open", {{"path", file.string()}, {"password", "user"}}),
                               request(5, "pdf_open", {{"path", file.string()}, {"password", 7}})});
  EXPECT_EQ(run.reply(1)["err"]["code"], "PASSWORD_REQUIRED");
  EXPECT_EQ(run.reply(2)["err"]["code"], "PASSWORD_REQUIRED");
  EXPECT_EQ(run.reply(3)["err"]["code"], "PASSWORD_INCORRECT");
  EXPECT_EQ(run.reply(4)["ok"]["encrypted"], true);
  EXPECT_EQ(run.reply(4)["ok"]["id"], 1);  // failed opens use up no id
  EXPECT_EQ(run.reply(5)["err"],
            "invalid args `password` for command `pdf_open`: invalid type: integer `7`, expected a string");
}

TEST(DocumentOpen, OwnerPasswordOnlyOpensWithoutPassword) {
  const fs::path dir = fresh_test_dir("open-owner-only");
  const fs::path file = write_fixture(dir / "owner.pdf", encrypt_pdf(make_lettered_pdf(1), "", "owner", 6));
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}})});
  EXPECT_EQ(run.reply(1)["ok"]["encrypted"], false);
}

TEST(DocumentOpen, BadFilesGiveClearErrors) {
  const fs::path dir = fresh_test_dir("open-bad");
  const std::string good = make_lettered_pdf(3);
  write_fixture(dir / "notes.txt", good);
  write_fixture(dir / "garbage.pdf", "this is not a PDF at all\n");
  write_fixture(dir / "truncated.pdf", good.substr(0, good.size() / 3));
  write_fixture(dir / "empty.pdf", "");
  fs::create_directories(dir / "x.pdf");

  struct Case {
    std::string file;
    std::vector<std::string> codes;  // any of these
  };
  const std::vector<Case> cases = {
      {"notes.txt", {"NOT_A_PDF"}},
      {"x.pdf", {"FILE_NOT_FOUND"}},
      {"missing.pdf", {"FILE_NOT_FOUND"}},
      {"garbage.pdf", {"NOT_A_PDF"}},
      {"empty.pdf", {"NOT_A_PDF", "READ_FAILED", "OPEN_FAILED"}},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    requests.push_back(request(i, "pdf_open", {{"path", (dir / cases[i].file).string()}}));
  }
  requests.push_back(request("truncated", "pdf_open", {{"path", (dir / "truncated.pdf").string()}}));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& reply = run.reply(i);
    ASSERT_TRUE(reply.contains("err")) << cases[i].file << ": " << reply.dump();
    const std::string code = reply["err"]["code"];
    EXPECT_NE(std::find(cases[i].codes.begin(), cases[i].codes.end(), code), cases[i].codes.end())
        << cases[i].file << " gave " << code;
  }
  // A truncated file is either repaired by PDFium or refused with a code.
  const auto& truncated = run.reply("truncated");
  EXPECT_TRUE(truncated.contains("ok") || truncated["err"].contains("code")) << truncated.dump();
}

TEST(Dispatcher, RefusesUnknownNamesAndMissingArguments) {
  const auto run = run_driver({request(1, "PDF_OPEN", {{"path", "/x.pdf"}}),
                               request(2, "pdf_open ", {}),
                               request(3, "pdf_", {}),
                               request(4, "pdf_close", {}),
                               request(5, "pdf_close", {{"doc", 1}, {"extra", true}}),
                               request(6, "pdf_close", {{"doc", -1}}),
                               request(7, "pdf_close", {{"doc", 1.5}})});
  EXPECT_EQ(run.reply(1)["err"], "Command PDF_OPEN not found");
  EXPECT_EQ(run.reply(2)["err"], "Command pdf_open  not found");
  EXPECT_EQ(run.reply(3)["err"], "Command pdf_ not found");
  EXPECT_EQ(run.reply(4)["err"],
            "invalid args `doc` for command `pdf_close`: command pdf_close missing required key doc");
  EXPECT_EQ(run.reply(5)["ok"], false);
  EXPECT_EQ(run.reply(6)["err"],
            "invalid args `doc` for command `pdf_close`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(run.reply(7)["err"],
            "invalid args `doc` for command `pdf_close`: invalid type: floating point `1.5`, expected u32");
}

TEST(Driver, ReportsLinesThatAreNotJsonAndGoesOn) {
  const auto run = run_driver_text("{not json\n{\"id\":2,\"cmd\":\"pdf_state\",\"args\":{\"doc\":9}}\n");
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0]["id"], nullptr);
  EXPECT_TRUE(run.lines[0]["err"].is_string());
  EXPECT_EQ(run.reply(2)["err"], DriverJson::parse(R"({"code":"DOCUMENT_NOT_FOUND","message":"DOCUMENT_NOT_FOUND"})"));
}

TEST(Driver, WaitingForAChannelThatNoCommandTookEndsAtOnce) {
  // The search is refused before it takes its channel, so nothing will ever
  // arrive on channel 3: the wait must not hang the driver.
  const auto run = run_driver_text(
      R"({"id":1,"cmd":"pdf_search_start","args":{"doc":1,"query":7,"onEvent":{"__channel":3}}})"
      "\n"
      R"({"cmd":"@wait","args":{"channel":3}})"
      "\n"
      R"({"id":2,"cmd":"pdf_close","args":{"doc":1}})"
      "\n");
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.reply(1)["err"].is_string());
  EXPECT_EQ(run.reply(2)["ok"], false);
}
