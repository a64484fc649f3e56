// Opening, closing and reporting documents through the headless driver.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

// Four requests share one driver process, so the replies also show what carries over between them:
// a closed document stays closed, and opening the same path again makes a new document.
TEST(DocumentOpen, ReportsStateOfAMultiPageDocumentAndClosesOnce) {
  const fs::path dir = fresh_test_dir("open-state");
  // Two pages keep the default of 612 by 792 and the third is landscape, so a swapped width and
  // height or a wrong page order would show in "pageSizes".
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
  // A document starts at revision 1, with nothing to save and nothing to undo.
  EXPECT_EQ(state["revision"], 1);
  EXPECT_EQ(state["pageCount"], 3);
  // Sizes are written as the shortest text of their float: 612, not 612.0.
  EXPECT_EQ(state["pageSizes"].dump(), "[[612,792],[612,792],[842,595]]");
  EXPECT_EQ(state["dirty"], false);
  EXPECT_EQ(state["canUndo"], false);
  EXPECT_EQ(state["undoLabel"], nullptr);
  EXPECT_EQ(state["encrypted"], false);
  EXPECT_EQ(state["fileSize"], bytes.size());
  // The keys are gathered in the order they arrive, so a field that is added, dropped or moved
  // fails here even if no value above changes.
  std::vector<std::string> keys;
  for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "path", "revision", "pageCount", "pageSizes",
                                            "dirty", "canUndo", "canRedo", "undoLabel", "redoLabel",
                                            "encrypted", "fileSize"}));
  // Closing answers whether there was a document to close. The second close of the same id is
  // false, not an error.
  EXPECT_EQ(run.reply(2)["ok"], true);
  EXPECT_EQ(run.reply(3)["ok"], false);
  EXPECT_EQ(run.reply(4)["ok"]["id"], 2);  // ids are never reused
}

TEST(DocumentOpen, PasswordsOfAnAes256Document) {
  const fs::path dir = fresh_test_dir("open-password");
  // Revision 6 is AES-256. The user password is not empty, so the file cannot be read without one.
  const fs::path file = write_fixture(dir / "locked.pdf", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 6));
  // Only the fourth open succeeds. The others cover a missing, an empty and a wrong password, and
  // one of the wrong JSON type.
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}}),
                               request(2, "pdf_open", {{"path", file.string()}, {"password", ""}}),
                               request(3, "pdf_open", {{"path", file.string()}, {"password", "wrong"}}),
                               request(4, "pdf_open", {{"path", file.string()}, {"password", "user"}}),
                               request(5, "pdf_open", {{"path", file.string()}, {"password", 7}})});
  EXPECT_EQ(run.reply(1)["err"]["code"], "PASSWORD_REQUIRED");
  // An empty password counts as none given, so the answer asks for a password and does not call
  // this one incorrect.
  EXPECT_EQ(run.reply(2)["err"]["code"], "PASSWORD_REQUIRED");
  EXPECT_EQ(run.reply(3)["err"]["code"], "PASSWORD_INCORRECT");
  EXPECT_EQ(run.reply(4)["ok"]["encrypted"], true);
  EXPECT_EQ(run.reply(4)["ok"]["id"], 1);  // failed opens use up no id
  // The number is refused while the arguments are read, before the file is tried. Such errors are
  // plain strings, whereas errors about documents are objects with a "code".
  EXPECT_EQ(run.reply(5)["err"],
            "invalid args `password` for command `pdf_open`: invalid type: integer `7`, expected a string");
}

TEST(DocumentOpen, OwnerPasswordOnlyOpensWithoutPassword) {
  const fs::path dir = fresh_test_dir("open-owner-only");
  // With an empty user password the file opens for anyone, so it is reported as not encrypted
  // although its content is.
  const fs::path file = write_fixture(dir / "owner.pdf", encrypt_pdf(make_lettered_pdf(1), "", "owner", 6));
  const auto run = run_driver({request(1, "pdf_open", {{"path", file.string()}})});
  EXPECT_EQ(run.reply(1)["ok"]["encrypted"], false);
}

// A password given for a file that opens without one is not kept: the
// document reports "encrypted" false at open, after a change and after undo.
TEST(DocumentOpen, APasswordTheFileDoesNotNeedIsNotKept) {
  const fs::path dir = fresh_test_dir("open-unneeded-password");
  // `password` is always sent with the open; `encrypted` is what each of the three replies must
  // then report.
  struct Case {
    std::string name, bytes, password;
    bool encrypted;
  };
  // The owner-only row sends a password that is right but not needed. The last row is the
  // counterpart: its password is needed, so "encrypted" must stay true through the change and the
  // undo.
  const Case cases[] = {
      {"plain", make_lettered_pdf(2), "anything", false},
      {"owner-only", encrypt_pdf(make_lettered_pdf(2), "", "owner", 6), "owner", false},
      {"user-password", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 4), "user", true},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const fs::path file = write_fixture(dir / (cases[i].name + ".pdf"), cases[i].bytes);
    // Ids start at 1 and all three opens are expected to succeed, so case i is document i + 1.
    const int doc = static_cast<int>(i) + 1;
    requests.push_back(request(cases[i].name + " open", "pdf_open",
                               {{"path", file.string()}, {"password", cases[i].password}}));
    // Rotating page 0 by 90 degrees stands for any change; the undo after it needs something to
    // take back.
    requests.push_back(request(cases[i].name + " rotate", "pdf_pages_rotate",
                               {{"doc", doc}, {"pages", {0}}, {"degrees", 90}}));
    requests.push_back(request(cases[i].name + " undo", "pdf_undo", {{"doc", doc}}));
  }
  const auto run = run_driver(requests);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each step begins with a space because the request ids were built as name, space, step, for
    // example "plain rotate".
    for (const char* step : {" open", " rotate", " undo"}) {
      const auto& reply = run.reply(c.name + step);
      ASSERT_TRUE(reply.contains("ok")) << step << ": " << reply.dump();
      EXPECT_EQ(reply["ok"]["encrypted"], c.encrypted) << step;
    }
  }
}

TEST(DocumentOpen, BadFilesGiveClearErrors) {
  const fs::path dir = fresh_test_dir("open-bad");
  const std::string good = make_lettered_pdf(3);
  // The content is a sound PDF, so only the file's name can be the reason for the refusal.
  write_fixture(dir / "notes.txt", good);
  write_fixture(dir / "garbage.pdf", "this is not a PDF at all\n");
  write_fixture(dir / "truncated.pdf", good.substr(0, good.size() / 3));
  write_fixture(dir / "empty.pdf", "");
  // A directory whose name ends in ".pdf" must be answered like a path where there is no file.
  fs::create_directories(dir / "x.pdf");

  struct Case {
    std::string file;
    // The empty file may fail at any of several stages, so its row accepts three codes; the other
    // rows accept exactly one.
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
  // The truncated file is kept out of the table because it may also succeed, while every row there
  // must give an error.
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
  // The error is looked at only when there is no "ok".
  EXPECT_TRUE(truncated.contains("ok") || truncated["err"].contains("code")) << truncated.dump();
}

// Command names must match exactly: upper case, a trailing space or a bare prefix are all unknown.
// No document is open in this run, so a "pdf_close" whose arguments are accepted answers false.
TEST(Dispatcher, RefusesUnknownNamesAndMissingArguments) {
  const auto run = run_driver({request(1, "PDF_OPEN", {{"path", "/x.pdf"}}),
                               request(2, "pdf_open ", {}),
                               request(3, "pdf_", {}),
                               request(4, "pdf_close", {}),
                               request(5, "pdf_close", {{"doc", 1}, {"extra", true}}),
                               request(6, "pdf_close", {{"doc", -1}}),
                               request(7, "pdf_close", {{"doc", 1.5}}),
                               request(8, "pdf_close", {{"doc", nullptr}}),
                               request(9, "pdf_open", {{"path", nullptr}})});
  EXPECT_EQ(run.reply(1)["err"], "Command PDF_OPEN not found");
  EXPECT_EQ(run.reply(2)["err"], "Command pdf_open  not found");
  EXPECT_EQ(run.reply(3)["err"], "Command pdf_ not found");
  EXPECT_EQ(run.reply(4)["err"],
            "invalid args `doc` for command `pdf_close`: command pdf_close missing required key doc");
  // The unknown key "extra" is ignored. The answer is false just because document 1 is not open.
  EXPECT_EQ(run.reply(5)["ok"], false);
  // A negative number has the right type but a value out of range, so it reads "invalid value",
  // while 1.5 and null read "invalid type".
  EXPECT_EQ(run.reply(6)["err"],
            "invalid args `doc` for command `pdf_close`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(run.reply(7)["err"],
            "invalid args `doc` for command `pdf_close`: invalid type: floating point `1.5`, expected u32");
  // A required argument sent as null is there, with the wrong type.
  EXPECT_EQ(run.reply(8)["err"], "invalid args `doc` for command `pdf_close`: invalid type: null, expected u32");
  EXPECT_EQ(run.reply(9)["err"],
            "invalid args `path` for command `pdf_open`: invalid type: null, expected a string");
}

TEST(Dispatcher, ARepeatedKeyFailsOnlyAnArgumentThatIsRead) {
  // The requests are written as raw text because a JSON object built in C++ cannot hold the same
  // key twice.
  const auto run = run_driver_text(
      R"({"id":1,"cmd":"pdf_close","args":{"doc":1,"extra":{"a":1,"a":2}}})"
      "\n"
      R"({"id":2,"cmd":"pdf_close","args":{"doc":1,"doc":2}})"
      "\n"
      R"({"id":3,"cmd":"pdf_search_start","args":{"doc":1,"query":"x","options":{"matchCase":true,"matchCase":false},"onEvent":{"__channel":1}}})"
      "\n"
      R"({"id":4,"cmd":"@wait","args":{"channel":1}})"
      "\n");
  ASSERT_EQ(run.exit_code, 0);
  // The repeated "a" sits inside an argument the command does not read, so the close goes ahead
  // and finds no document 1.
  EXPECT_EQ(run.reply(1)["ok"], false);
  EXPECT_EQ(run.reply(2)["err"], "invalid args `doc` for command `pdf_close`: duplicate field `doc`");
  // A repeat is also caught one level down, inside "options". It is reported although document 1
  // is not open, so the arguments are read before the document is looked up.
  EXPECT_EQ(run.reply(3)["err"], "invalid args `options` for command `pdf_search_start`: duplicate field `matchCase`");
}

// A parser that recursed once per level could run out of stack on 60000 levels. Each line must get
// an error in place of a crash, and the line after it must still be served.
TEST(Driver, RefusesRequestsNestedTooDeepAndGoesOn) {
  // Repeats the opening text 60000 times, then the closing text as often, which gives balanced
  // nesting with nothing in the middle.
  auto deep = [](const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += open;
    for (int i = 0; i < 60000; ++i) text += close;
    return text;
  };
  // The nesting sits in an argument, then in the id, then is the whole line. `{"a":` is 5
  // characters long, so offset 60000 * 5 lies between the last opening and the first closing
  // brace. The "1" inserted there gives the innermost key a value, leaving depth as the only thing
  // wrong with the line.
  const std::string input = R"({"id":1,"cmd":"pdf_state","args":{"doc":)" + deep("[", "]") + "}}\n" +
                            R"({"id":)" + deep(R"({"a":)", "}").replace(60000 * 5, 0, "1") + R"(,"cmd":"x"})" + "\n" +
                            deep("[", "]") + "\n" + R"({"id":4,"cmd":"pdf_state","args":{"doc":9}})" + "\n";
  const auto run = run_driver_text(input);
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.lines.size(), 4u);
  // The id is null even for the first line, where "id":1 comes before the nesting: a line refused
  // for its depth yields no request to take an id from.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run.lines[i]["id"], nullptr);
    EXPECT_EQ(run.lines[i]["err"], "recursion limit exceeded: more than 128 nested arrays or objects");
  }
  EXPECT_EQ(run.reply(4)["err"]["code"], "DOCUMENT_NOT_FOUND");
}

TEST(Driver, ReportsLinesThatAreNotJsonAndGoesOn) {
  // Sent as text, since the first line is deliberately not JSON.
  const auto run = run_driver_text("{not json\n{\"id\":2,\"cmd\":\"pdf_state\",\"args\":{\"doc\":9}}\n");
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0]["id"], nullptr);
  // Only the kind of the error is checked, not the parser's wording.
  EXPECT_TRUE(run.lines[0]["err"].is_string());
  // Errors about documents repeat the code as their message when there is nothing to add.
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
  // The query is the number 7, so the search is refused for its arguments.
  EXPECT_TRUE(run.reply(1)["err"].is_string());
  // A reply here proves that the driver got past the wait and read the next line.
  EXPECT_EQ(run.reply(2)["ok"], false);
}

// A damaged file that starts like a PDF is repaired in memory where what is
// left holds a catalog and pages, and is otherwise "PDF_DAMAGED", never
// "NOT_A_PDF"; the file on disk stays as it was.
TEST(DocumentOpen, DamagedFilesAreRepairedOrReportedAsDamaged) {
  const fs::path dir = fresh_test_dir("open-damaged");
  std::vector<FixturePage> pages(6);
  // Each page carries its number as text, so the text request below can tell that the repaired
  // file still begins with page 1.
  for (size_t i = 0; i < pages.size(); ++i) pages[i].text = "Page " + std::to_string(i + 1);
  const std::string good = make_pdf(pages);
  std::string bad_offsets = good;
  // "startxref\n" is 10 characters long, so this is the first digit of the offset that follows.
  // The search runs from the end because the last such entry is the one a reader uses.
  const size_t startxref = bad_offsets.rfind("startxref\n") + 10;
  // Points the reader at byte 17, where no cross-reference table begins. All objects are intact,
  // so every page must come back.
  bad_offsets.replace(startxref, bad_offsets.find('\n', startxref) - startxref, "17");

  // A damaged file and the range of pages that may survive; the range allows for a cut that falls
  // in the middle of the file.
  struct Case {
    std::string file;
    std::string bytes;
    int min_pages;  // 0: refused as damaged
    int max_pages;
  };
  // The half file must lose at least one of its six pages and keep at least one. In "no-tail.pdf"
  // the last "xref" found is the end of the word "startxref", so the cut removes the offset and
  // what follows it, but no page. The last two rows hold no catalog to rebuild from.
  const std::vector<Case> cases = {
      {"half.pdf", good.substr(0, good.size() / 2), 1, 5},
      {"no-tail.pdf", good.substr(0, good.rfind("xref")), 6, 6},
      {"bad-offsets.pdf", bad_offsets, 6, 6},
      {"header-only.pdf", good.substr(0, 40), 0, 0},
      {"header-and-noise.pdf", "%PDF-1.7\n" + std::string(4000, 'x'), 0, 0},
  };
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    write_fixture(dir / cases[i].file, cases[i].bytes);
    requests.push_back(request(i, "pdf_open", {{"path", (dir / cases[i].file).string()}}));
  }
  // Document 1 is "half.pdf", the first row to open. Placing another file that opens before it
  // would change what these two requests look at.
  requests.push_back(request("text", "pdf_page_plain_text", {{"doc", 1}, {"page", 0}}));
  requests.push_back(request("render", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 0.25}, {"format", "png"}}));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto& reply = run.reply(i);
    if (c.min_pages == 0) {
      ASSERT_TRUE(reply.contains("err")) << c.file << ": " << reply.dump();
      EXPECT_EQ(reply["err"]["code"], "PDF_DAMAGED") << c.file;
    } else {
      ASSERT_TRUE(reply.contains("ok")) << c.file << ": " << reply.dump();
      const int count = reply["ok"]["pageCount"];
      EXPECT_GE(count, c.min_pages) << c.file;
      EXPECT_LE(count, c.max_pages) << c.file;
      // The repair is not an edit: the document is clean, and "fileSize" is the size of the
      // damaged file on disk, not of the repaired copy.
      EXPECT_EQ(reply["ok"]["dirty"], false) << c.file;
      EXPECT_EQ(reply["ok"]["fileSize"], c.bytes.size()) << c.file;
    }
    EXPECT_EQ(read_file_bytes(dir / c.file), c.bytes) << c.file << " was changed on disk";
  }
  // The repaired half draws and reads its first page.
  EXPECT_EQ(run.reply("text")["ok"], "Page 1");
  // A render answers with raw bytes, so its reply has "bytes" where others have "ok".
  EXPECT_TRUE(run.reply("render").contains("bytes")) << run.reply("render").dump();
}

// A file without a cross-reference table whose last object is numbered
// 2147483647 is rebuilt through the object level, which must not give every
// unused number below it an object of its own: the document opens, draws,
// takes an edit that goes through the object level and saves as a small,
// sound file.
TEST(DocumentOpen, AFileWithAHugeObjectNumberOpensDrawsAndSaves) {
  const fs::path dir = fresh_test_dir("open-huge-number");
  // There is no cross-reference table and no trailer; the only /Root entry leading to the catalog
  // is in the last object, whose number is the largest a signed 32-bit integer holds.
  const std::string bytes =
      "%PDF-1.4\n1 0 obj\n<</Type /Catalog /Pages 2 0 R>>\nendobj\n"
      "2 0 obj\n<</Type /Pages /Kids [3 0 R] /Count 1>>\nendobj\n"
      "3 0 obj\n<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>>\nendobj\n"
      "2147483647 0 obj\n<</Root 1 0 R>>\nendobj";
  const fs::path file = write_fixture(dir / "huge.pdf", bytes);
  const fs::path saved = dir / "saved.pdf";
  // The order matters: the note is the edit that goes through the object level, the save then
  // writes its result, and the saved copy is opened to show that it can be read.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      request("render", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 0.25}, {"format", "png"}}),
      request("note", "pdf_annotate_add",
              {{"doc", 1}, {"page", 0}, {"spec", {{"kind", "note"}, {"rect", {10, 10, 24, 24}}}}}),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
      request("reopen", "pdf_open", {{"path", saved.string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("open").contains("ok")) << run.reply("open").dump();
  EXPECT_EQ(run.reply("open")["ok"]["pageCount"], 1);
  EXPECT_TRUE(run.reply("render").contains("bytes")) << run.reply("render").dump();
  EXPECT_TRUE(run.reply("note").contains("ok")) << run.reply("note").dump();
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  EXPECT_EQ(run.reply("reopen")["ok"]["pageCount"], 1);
  // A table entry takes 20 bytes, so one for each unused number would need about 43 GB (2147483647
  // * 20). The limit leaves ample room for one page and its note.
  EXPECT_LT(fs::file_size(saved), 20'000u);
  // qpdf ends with 0 only if it finds neither errors nor warnings.
  const auto check = run_qpdf_tool("--check '" + saved.string() + "'");
  EXPECT_EQ(check.exit_code, 0) << check.output;
  // Saving under another path must leave the source file as it was.
  EXPECT_EQ(read_file_bytes(file), bytes);
}
