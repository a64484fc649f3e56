// Rotating, deleting and duplicating pages, with undo and redo, through the
// headless driver. Page contents and rotations of the results are read back
// from saved files with qpdf.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// The id is JSON so that loops can pass a plain index and look the reply up by the same number.
// Without degrees the key is left out altogether instead of being sent as null, which suits the
// commands that take only pages.
DriverJson pages_request(const DriverJson& id, const std::string& cmd, int doc, DriverJson pages,
                         std::optional<int64_t> degrees = std::nullopt) {
  DriverJson args = {{"doc", doc}, {"pages", std::move(pages)}};
  if (degrees) args["degrees"] = *degrees;
  return request(id, cmd, std::move(args));
}

// Width and height of a US Letter page in points, as the driver reports them. A quarter turn swaps
// the two, so comparing with these values shows whether a page was turned.
const DriverJson letter = DriverJson::parse("[612.0,792.0]");
const DriverJson landscape = DriverJson::parse("[792.0,612.0]");

}  // namespace

TEST(PageEdits, RotateThenUndoAndRedo) {
  const fs::path dir = fresh_test_dir("pages-rotate-undo");
  const fs::path file = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  // Documents are numbered from 1 in the order they are opened, so the second open of the same
  // file is doc 2, with a history of its own, and 9 names none. The undo before "new-change"
  // matters: it leaves a step to redo, which the new change then has to drop.
  const auto run = run_driver(
      {request("open", "pdf_open", {{"path", file.string()}}),
       pages_request("rotate", "pdf_pages_rotate", 1, {0}, 90), request("undo", "pdf_undo", {{"doc", 1}}),
       request("redo", "pdf_redo", {{"doc", 1}}), request("redo-again", "pdf_redo", {{"doc", 1}}),
       request("undo-2", "pdf_undo", {{"doc", 1}}),
       pages_request("new-change", "pdf_pages_rotate", 1, {1}, 180),
       request("open-2", "pdf_open", {{"path", file.string()}}),
       request("undo-fresh", "pdf_undo", {{"doc", 2}}), request("undo-missing", "pdf_undo", {{"doc", 9}})});
  ASSERT_EQ(run.exit_code, 0);

  const auto& rotated = run.reply("rotate")["ok"];
  EXPECT_EQ(rotated["canUndo"], true);
  EXPECT_EQ(rotated["undoLabel"], "rotate_pages");
  EXPECT_EQ(rotated["dirty"], true);
  // The revision goes up with an undo too: 1 after opening, 2 after the rotation, 3 after the
  // undo. It tells states apart in time and does not return to an earlier value when the content
  // does.
  EXPECT_EQ(rotated["revision"], 2);
  EXPECT_EQ(rotated["pageSizes"][0], landscape);
  EXPECT_EQ(rotated["pageSizes"][1], letter);

  const auto& undone = run.reply("undo")["ok"];
  // Dirty compares with the state of the file, so it is cleared by undoing although nothing was
  // saved.
  EXPECT_EQ(undone["dirty"], false);  // back at the state of the file
  EXPECT_EQ(undone["canUndo"], false);
  EXPECT_EQ(undone["canRedo"], true);
  EXPECT_EQ(undone["redoLabel"], "rotate_pages");
  EXPECT_EQ(undone["revision"], 3);
  EXPECT_EQ(undone["pageSizes"][0], letter);

  const auto& redone = run.reply("redo")["ok"];
  EXPECT_EQ(redone["dirty"], true);
  EXPECT_EQ(redone["canRedo"], false);
  EXPECT_EQ(redone["undoLabel"], "rotate_pages");
  EXPECT_EQ(redone["pageSizes"][0], landscape);

  // Nothing to redo: the state comes back unchanged, revision included.
  EXPECT_EQ(run.reply("redo-again")["ok"], redone);

  // A new change after an undo empties the redo list.
  const auto& changed = run.reply("new-change")["ok"];
  EXPECT_EQ(changed["canRedo"], false);
  // With nothing to redo the label is JSON null, not an empty string.
  EXPECT_EQ(changed["redoLabel"], nullptr);
  EXPECT_EQ(changed["undoLabel"], "rotate_pages");
  // Page 0 is upright because "undo-2" took back the redone rotation. The new change turned page
  // 1, and by 180 degrees, which leaves its size alone.
  EXPECT_EQ(changed["pageSizes"][0], letter);

  // Undoing without history is no error: the reply equals that of opening, revision included. Only
  // an unknown document is refused.
  EXPECT_EQ(run.reply("undo-fresh")["ok"], run.reply("open-2")["ok"]);
  EXPECT_EQ(run.reply("undo-missing")["err"]["code"], "DOCUMENT_NOT_FOUND");
}

TEST(PageEdits, RotationAddsToEachListedPageOnce) {
  const fs::path dir = fresh_test_dir("pages-rotate-cases");
  std::vector<FixturePage> pages(4);
  // Starting angles of pages A to D. The nonzero ones show that a turn is added to the angle a
  // page has, not put in its place.
  const int initial[] = {0, 90, 0, 270};
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].text = std::string(1, static_cast<char>('A' + i));
    pages[i].rotate = initial[i];
  }
  const fs::path file = write_fixture(dir / "turned.pdf", make_pdf(pages));

  struct Case {
    std::vector<uint32_t> pages;
    int64_t degrees;
    std::vector<int> rotations;
  };
  // The result is the sum brought into 0 to 270. Page 1 turned by 450 has 90 + 450 = 540, which is
  // 180; turned by -180 it has -90, which is 270. In the first case page 2 is listed twice and
  // still ends at 90, not 180. The large angle is a multiple of 360 plus 90, so page 3 goes from
  // 270 to 360, which is 0.
  const std::vector<Case> cases = {
      {{2, 0, 2}, 90, {90, 90, 90, 270}},  // repeats act once
      {{0}, -90, {270, 90, 0, 270}},      {{1}, 450, {0, 180, 0, 270}},
      {{1, 3}, -180, {0, 270, 0, 90}},    {{0, 1, 2, 3}, 0, {0, 90, 0, 270}},  // still a change
      {{3}, 2147483610, {0, 90, 0, 0}},                                        // 270 + this overflows 32 bits
  };
  std::vector<DriverJson> requests;
  // Each case opens the file anew and gets document i + 1, so no case starts from the rotations of
  // another. This holds only while these are the sole opens in the run.
  for (size_t i = 0; i < cases.size(); ++i) {
    const int doc = static_cast<int>(i) + 1;
    requests.push_back(request("open-" + std::to_string(i), "pdf_open", {{"path", file.string()}}));
    requests.push_back(pages_request(i, "pdf_pages_rotate", doc, cases[i].pages, cases[i].degrees));
    requests.push_back(request("save-" + std::to_string(i), "pdf_save_as",
                               {{"doc", doc}, {"path", (dir / (std::to_string(i) + ".pdf")).string()}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& state = run.reply(i);
    // Stops the test here, as the lines below read fields of the "ok" part.
    ASSERT_TRUE(state.contains("ok")) << i << ": " << state.dump();
    // Holds for the turn by 0 degrees too: it counts as a step with a revision and an undo label.
    EXPECT_EQ(state["ok"]["revision"], 2) << i;
    EXPECT_EQ(state["ok"]["undoLabel"], "rotate_pages") << i;
    std::vector<int> rotations;
    // Angles are read from the saved file, because page sizes alone could not tell 0 from 180 or
    // 90 from 270.
    for (const auto& page : inspect_pages(dir / (std::to_string(i) + ".pdf")))
      rotations.push_back(page.rotate);
    EXPECT_EQ(rotations, cases[i].rotations) << "case " << i;
  }
}

TEST(PageEdits, RefusalsComeInOrderAndChangeNothing) {
  const fs::path dir = fresh_test_dir("pages-errors");
  const fs::path five = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  const fs::path one = write_fixture(dir / "one.pdf", make_lettered_pdf(1));

  struct Case {
    std::string cmd;
    int doc;
    DriverJson pages;
    std::optional<int64_t> degrees;
    std::string code;
  };
  // Cases with several faults fix the order of the checks: the angle, then the document, then the
  // empty list, then the range. Document 99 with no pages is refused for 45 degrees first, and
  // with 90 as not found. Five pages have the indexes 0 to 4, so 5 is the first one out of range.
  // The delete of {4, 0, 1, 2, 3, 3} counts distinct pages: five of five, despite six entries.
  const std::vector<Case> cases = {
      {"pdf_pages_rotate", 99, DriverJson::array(), 45, "INVALID_ROTATION"},  // before everything else
      {"pdf_pages_rotate", 1, {0}, -1, "INVALID_ROTATION"},
      {"pdf_pages_rotate", 99, DriverJson::array(), 90, "DOCUMENT_NOT_FOUND"},
      {"pdf_pages_rotate", 1, DriverJson::array(), 90, "NO_PAGES"},
      {"pdf_pages_rotate", 1, {0, 5}, 90, "PAGE_OUT_OF_RANGE"},
      {"pdf_pages_delete", 1, {4, 0, 1, 2, 3, 3}, std::nullopt, "CANNOT_DELETE_ALL_PAGES"},
      {"pdf_pages_delete", 1, {5}, std::nullopt, "PAGE_OUT_OF_RANGE"},
      {"pdf_pages_delete", 2, {0}, std::nullopt, "CANNOT_DELETE_ALL_PAGES"},
      {"pdf_pages_duplicate", 1, DriverJson::array(), std::nullopt, "NO_PAGES"},
      {"pdf_pages_duplicate", 1, {1, 9}, std::nullopt, "PAGE_OUT_OF_RANGE"},
      {"pdf_pages_duplicate", 7, {0}, std::nullopt, "DOCUMENT_NOT_FOUND"},
  };
  std::vector<DriverJson> requests = {request("open-five", "pdf_open", {{"path", five.string()}}),
                                      request("open-one", "pdf_open", {{"path", one.string()}})};
  for (size_t i = 0; i < cases.size(); ++i) {
    requests.push_back(pages_request(i, cases[i].cmd, cases[i].doc, cases[i].pages, cases[i].degrees));
  }
  // These two requests stay out of the table because they fail while the arguments are read, and
  // their "err" is a plain string without a code.
  requests.push_back(pages_request("negative", "pdf_pages_delete", 1, {-1}));
  requests.push_back(request("no-degrees", "pdf_pages_rotate", {{"doc", 1}, {"pages", {0}}}));
  // Sent after all refusals, so one comparison with the reply of opening covers every one that
  // named document 1.
  requests.push_back(request("state", "pdf_state", {{"doc", 1}}));
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);

  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run.reply(i)["err"]["code"], cases[i].code) << "case " << i << ": " << run.reply(i).dump();
  }
  // The index is read as an unsigned 32-bit number, so a negative one is turned down before any
  // page range is looked at.
  EXPECT_EQ(run.reply("negative")["err"],
            "invalid args `pages` for command `pdf_pages_delete`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(
      run.reply("no-degrees")["err"],
      "invalid args `degrees` for command `pdf_pages_rotate`: command pdf_pages_rotate missing required key "
      "degrees");
  // None of the refusals touched the document.
  EXPECT_EQ(run.reply("state")["ok"], run.reply("open-five")["ok"]);
}

TEST(PageEdits, DeleteAndDuplicateKeepTheRightPagesAndUndoBringsThemBack) {
  const fs::path dir = fresh_test_dir("pages-delete-duplicate");
  const fs::path file = write_fixture(dir / "five.pdf", make_lettered_pdf(5));
  auto save_as = [&](const std::string& id, const std::string& name) {
    return request(id, "pdf_save_as", {{"doc", 1}, {"path", (dir / name).string()}});
  };
  // Each undo brings the document back to five pages before the next change, so the indexes of
  // each request refer to A to E. "restored.pdf" is saved last and shows that nothing of the three
  // changes is left.
  const auto run =
      run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                  pages_request("delete", "pdf_pages_delete", 1, {3, 1}), save_as("s1", "deleted.pdf"),
                  request("undo-delete", "pdf_undo", {{"doc", 1}}),
                  pages_request("duplicate", "pdf_pages_duplicate", 1, {3, 1, 3}),
                  save_as("s2", "duplicated.pdf"), request("undo-duplicate", "pdf_undo", {{"doc", 1}}),
                  pages_request("duplicate-all", "pdf_pages_duplicate", 1, {0, 1, 2, 3, 4}),
                  save_as("s3", "doubled.pdf"), request("undo-all", "pdf_undo", {{"doc", 1}}),
                  save_as("s4", "restored.pdf")});
  ASSERT_EQ(run.exit_code, 0);
  for (const char* id : {"s1", "s2", "s3", "s4"})
    ASSERT_TRUE(run.reply(id).contains("ok")) << run.reply(id).dump();

  EXPECT_EQ(run.reply("delete")["ok"]["pageCount"], 3);
  EXPECT_EQ(run.reply("delete")["ok"]["undoLabel"], "delete_pages");
  // Indexes mean the pages before the deletion, whatever their order in the list: {3, 1} removes D
  // and B. Removing 1 first and then 3 from the shortened list would take E instead of D.
  EXPECT_EQ(page_texts(dir / "deleted.pdf"), (std::vector<std::string>{"A", "C", "E"}));
  EXPECT_EQ(run.reply("undo-delete")["ok"]["pageCount"], 5);

  EXPECT_EQ(run.reply("duplicate")["ok"]["undoLabel"], "duplicate_pages");
  // A copy goes right behind its source, and a page listed twice is copied once: {3, 1, 3} gives
  // one extra B and one extra D.
  EXPECT_EQ(page_texts(dir / "duplicated.pdf"),
            (std::vector<std::string>{"A", "B", "B", "C", "D", "D", "E"}));
  // With all pages listed the copies are interleaved with their sources, not appended as a second
  // run of A to E.
  EXPECT_EQ(page_texts(dir / "doubled.pdf"),
            (std::vector<std::string>{"A", "A", "B", "B", "C", "C", "D", "D", "E", "E"}));
  EXPECT_EQ(page_texts(dir / "restored.pdf"), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(run_qpdf_tool("--check '" + (dir / "duplicated.pdf").string() + "'").exit_code, 0);
}

TEST(PageEdits, HistoryKeepsTheNewestHundredSteps) {
  const fs::path dir = fresh_test_dir("pages-hundred");
  const fs::path file = write_fixture(dir / "two.pdf", make_lettered_pdf(2));
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", file.string()}})};
  // Change k turns page 0 by 90 degrees; after change 1 the page is landscape.
  for (int change = 1; change <= 101; ++change) {
    // One change more than the history holds, so the first one must fall out.
    requests.push_back(pages_request("change-" + std::to_string(change), "pdf_pages_rotate", 1, {0}, 90));
  }
  // One undo more than there are steps left: the hundredth reaches the floor, and the last one
  // finds nothing to do.
  for (int undo = 1; undo <= 101; ++undo) {
    requests.push_back(request("undo-" + std::to_string(undo), "pdf_undo", {{"doc", 1}}));
  }
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  // Opening is revision 1, and the 101 changes add one each. Dropping an old step does not slow
  // the count.
  EXPECT_EQ(run.reply("change-101")["ok"]["revision"], 102);
  // 99 of the 100 kept steps are undone here, so exactly one remains.
  EXPECT_EQ(run.reply("undo-99")["ok"]["canUndo"], true);
  const auto& floor = run.reply("undo-100")["ok"];
  EXPECT_EQ(floor["canUndo"], false);
  // The oldest step went: the document stops at the state after change 1.
  EXPECT_EQ(floor["pageSizes"][0], landscape);
  // The state of the file lies before change 1, which can no longer be undone, so the document
  // stays dirty at the floor.
  EXPECT_EQ(floor["dirty"], true);
  // An undo at the floor repeats the state whole, so not even the revision moves.
  EXPECT_EQ(run.reply("undo-101")["ok"], floor);
}

TEST(PageEdits, AChangeThatFailsPartWayLeavesTheDocumentExactlyAsItWas) {
  const fs::path dir = fresh_test_dir("pages-failed-change");
  // The root claims three pages but holds two: PDFium counts three, and
  // turning page 2 fails after page 0 was turned.
  const fs::path file = write_fixture(
      dir / "short.pdf",
      pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"}));
  // The first rotation succeeds on purpose: it gives the document a history and a dirty flag that
  // the failed change could damage. The failing request lists page 0 before page 2, so there is a
  // finished turn to take back.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               pages_request("rotate-1", "pdf_pages_rotate", 1, {1}, 90),
                               pages_request("rotate-0-2", "pdf_pages_rotate", 1, {0, 2}, 90),
                               request("state", "pdf_state", {{"doc", 1}}),
                               request("undo", "pdf_undo", {{"doc", 1}})});
  ASSERT_EQ(run.exit_code, 0);
  // The rest depends on the third page being counted: otherwise page 2 would be out of range and
  // refused before any page was turned.
  ASSERT_EQ(run.reply("open")["ok"]["pageCount"], 3);
  const auto& before = run.reply("rotate-1")["ok"];
  EXPECT_EQ(run.reply("rotate-0-2")["err"]["code"], "PDFIUM_ERROR") << run.reply("rotate-0-2").dump();
  // Revision, sizes (page 0 not turned), dirty flag and history as before.
  EXPECT_EQ(run.reply("state")["ok"], before);
  // The one recorded step is still the one undone.
  EXPECT_EQ(run.reply("undo")["ok"]["redoLabel"], "rotate_pages");
  // Undoing "rotate-1" must give the sizes from opening. The pages are 200 by 100, not square, so
  // a leftover turn of page 0 would show as swapped sides.
  EXPECT_EQ(run.reply("undo")["ok"]["pageSizes"], run.reply("open")["ok"]["pageSizes"]);
}
