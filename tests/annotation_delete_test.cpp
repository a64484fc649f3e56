// "pdf_annotate_delete" through the headless driver: what leaves the pages
// and the file (pop-ups, generated appearances), what stays, undo, and how
// a refused request touches the document. Saved files are read back with
// qpdf.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"

namespace fs = std::filesystem;

namespace {

// Page 0 lists a highlight (10) with its pop-up (11), a square (12), a note
// (14) and a direct square; page 1 lists a note (13) and the square again.
// The highlight's appearance (20) is one the program generated, the
// square's (21) came with the file; the note 13 shows both, so both stay
// reachable whatever is deleted.
std::string annotated_pdf() {
  // Objects 12 and the direct entry share this text, so they differ only in having an object
  // number. That makes the direct one recognisable by its empty id.
  const std::string square = "/Subtype /Square /Rect [100 100 200 200] /C [0 0 1]";
  return assemble_pdf({
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, 0,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R 11 0 R 12 0 R 14 0 R << " + square +
           " >>] >>"},
      {4, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [13 0 R 12 0 R] >>"},
      {10, 0,
       "<< /Type /Annot /Subtype /Highlight /Rect [50 700 150 720] /QuadPoints [50 720 150 720 50 700 150 700] "
       "/C [1 1 0] /Popup 11 0 R /AP << /N 20 0 R >> >>"},
      {11, 0, "<< /Type /Annot /Subtype /Popup /Rect [200 600 300 700] /Parent 10 0 R >>"},
      {12, 0, "<< /Type /Annot " + square + " /AP << /N 21 0 R >> >>"},
      {13, 0, "<< /Type /Annot /Subtype /Text /Rect [10 10 34 34] /AP << /N 21 0 R /D 20 0 R >> >>"},
      {14, 0, "<< /Type /Annot /Subtype /Text /Rect [300 300 324 324] >>"},
      {20, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /QVAP true >>", std::string("0 0 100 20 re f")},
      {21, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>", std::string("0 0 100 100 re S")},
  });
}

// Joins id and page as "12 0@1", since one object can be listed on two pages and the id alone
// would not tell them apart. A direct annotation has no object number and shows as "@0".
std::vector<std::string> listed_ids(const DriverJson& reply) {
  std::vector<std::string> ids;
  for (const auto& info : reply["ok"]) ids.push_back(info["id"].get<std::string>() + "@" + std::to_string(info["page"].get<int>()));
  return ids;
}

// The references in each page's /Annots ("none" for a page without the key).
std::vector<std::string> page_annots_text(QPDF& qpdf) {
  // References unparse as "10 0 R", and a direct dictionary is written out with its keys sorted,
  // which is why the expected text starts with /C and not /Subtype.
  std::vector<std::string> pages;
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    pages.push_back(page.hasKey("/Annots") ? page.getKey("/Annots").unparse() : "none");
  }
  return pages;
}

// qpdf answers with a null object for a number the file does not define. The check relies on the
// saved file keeping the object numbers of the fixture.
bool exists(QPDF& qpdf, int number) { return !qpdf.getObjectByID(number, 0).isNull(); }

}  // namespace

TEST(AnnotationDelete, RemovesWhatWasAskedAndNothingElse) {
  // An empty page_annots means that the saved pages are not compared. An object missing from gone
  // is still checked: it must exist in the saved file.
  struct Case {
    std::string name;
    std::vector<std::string> ids;
    std::string error;  // empty: success
    int revision_step;  // how far the revision moves
    std::vector<std::string> listed;
    std::vector<std::string> page_annots;
    std::set<int> gone;  // objects the saved file no longer holds
  };
  // The pop-up 11 is not reported as an annotation of its own, and the square 12 appears once for
  // each page that lists it.
  const std::vector<std::string> all_listed = {"10 0@0", "12 0@0", "14 0@0", "@0", "13 0@1", "12 0@1"};
  // Ids are read leniently: "12" means generation 0, "+14" is accepted and text after the
  // generation is ignored. An id that cannot be read refuses the whole request before the document
  // is touched, so the revision stays. Readable ids that match nothing are skipped while another
  // one matches; if none does, the request fails, yet the revision has moved by 1. In the first
  // case 20 goes although note 13 refers to it, since it is generated, while 21 outlives the
  // square in the second.
  const std::vector<Case> cases = {
      {"annotation with its pop-up and generated appearance", {"10 0"}, "", 1,
       {"12 0@0", "14 0@0", "@0", "13 0@1", "12 0@1"},
       {"[ 12 0 R 14 0 R << /C [ 0 0 1 ] /Rect [ 100 100 200 200 ] /Subtype /Square >> ]", "[ 13 0 R 12 0 R ]"},
       {10, 11, 20}},
      {"listed on two pages; the file's own appearance stays", {"12"}, "", 1,
       {"10 0@0", "14 0@0", "@0", "13 0@1"},
       {"[ 10 0 R 11 0 R 14 0 R << /C [ 0 0 1 ] /Rect [ 100 100 200 200 ] /Subtype /Square >> ]", "[ 13 0 R ]"},
       {12}},
      {"an emptied page loses /Annots; what nothing refers to is not written", {"13 0 extra", "12"}, "", 1,
       {"10 0@0", "14 0@0", "@0"},
       {"[ 10 0 R 11 0 R 14 0 R << /C [ 0 0 1 ] /Rect [ 100 100 200 200 ] /Subtype /Square >> ]", "none"},
       {12, 13, 20, 21}},
      {"the same id twice and one that names nothing", {"14 0", "99 0", "+14"}, "", 1,
       {"10 0@0", "12 0@0", "@0", "13 0@1", "12 0@1"}, {}, {14}},
      {"invalid text after a valid id: refused before any change", {"10 0", "x"}, "ANNOTATION_NOT_FOUND", 0,
       all_listed, {}, {}},
      {"empty list", {}, "ANNOTATION_NOT_FOUND", 1, all_listed, {}, {}},
      {"another generation does not match", {"10 1"}, "ANNOTATION_NOT_FOUND", 1, all_listed, {}, {}},
      {"an object no page lists (a page)", {"3 0"}, "ANNOTATION_NOT_FOUND", 1, all_listed, {}, {}},
  };

  const auto dir = fresh_test_dir("annotate-delete");
  const auto file = write_fixture(dir / "annotated.pdf", annotated_pdf());
  std::vector<DriverJson> requests;
  // Every case opens the same file again as a document of its own, so no deletion reaches the next
  // case. The numbers assume that the driver counts documents from 1 in the order they are opened.
  for (size_t i = 0; i < cases.size(); ++i) {
    const int doc = static_cast<int>(i) + 1;
    // The index marks the requests and the saved file of a case, so the second loop can find them
    // again.
    const std::string n = std::to_string(i);
    requests.push_back(request("open" + n, "pdf_open", {{"path", file.string()}}));
    requests.push_back(request("delete" + n, "pdf_annotate_delete", {{"doc", doc}, {"ids", cases[i].ids}}));
    // State and list are asked for after the deletion and before saving, so they describe the
    // document in memory, while the saved file is checked separately below.
    requests.push_back(request("state" + n, "pdf_state", {{"doc", doc}}));
    requests.push_back(request("list" + n, "pdf_annotate_list", {{"doc", doc}}));
    requests.push_back(request("save" + n, "pdf_save_as", {{"doc", doc}, {"path", (dir / (n + ".pdf")).string()}}));
  }
  const auto run = run_driver(requests);

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE(c.name);
    const auto& reply = run.reply("delete" + n);
    if (c.error.empty()) {
      ASSERT_TRUE(reply.contains("ok")) << reply.dump();
      EXPECT_EQ(reply["ok"]["undoLabel"], "delete_annotation");
    } else {
      ASSERT_TRUE(is_command_error(reply)) << reply.dump();
      EXPECT_EQ(reply["err"]["code"], c.error);
      // A failed request leaves nothing to undo, even in the cases where the revision moved.
      EXPECT_EQ(run.reply("state" + n)["ok"]["canUndo"], false);
    }
    // Compares with the revision reported at opening, so the test does not depend on the number a
    // document starts with.
    EXPECT_EQ(run.reply("state" + n)["ok"]["revision"].get<int>() - run.reply("open" + n)["ok"]["revision"].get<int>(),
              c.revision_step);
    EXPECT_EQ(listed_ids(run.reply("list" + n)), c.listed);
    // Saving must work after a refused deletion too, and the file has to exist before qpdf can
    // read it.
    ASSERT_TRUE(run.reply("save" + n).contains("ok")) << run.reply("save" + n).dump();

    QPDF saved;
    saved.processFile((dir / (n + ".pdf")).string().c_str());
    if (!c.page_annots.empty()) {
      EXPECT_EQ(page_annots_text(saved), c.page_annots);
    }
    // Checks both directions: objects named in gone must be absent and the others present. For the
    // refused requests this shows that all seven are still there.
    for (int number : {10, 11, 12, 13, 14, 20, 21}) {
      EXPECT_EQ(exists(saved, number), !c.gone.contains(number)) << "object " << number;
    }
  }
}

// The highlight is the annotation with the most attached to it: undo has to restore its own
// object, the pop-up 11 and the generated stream 20 in one step.
TEST(AnnotationDelete, UndoBringsTheAnnotationItsPopUpAndAppearanceBack) {
  const auto dir = fresh_test_dir("annotate-delete-undo");
  const auto file = write_fixture(dir / "annotated.pdf", annotated_pdf());
  const auto undone = dir / "undone.pdf";
  // The requests run in this order, so the list and the saved file show the state after the undo.
  // The last two are meant to fail and come after the save, where they cannot disturb it.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("delete", "pdf_annotate_delete", {{"doc", 1}, {"ids", {"10 0"}}}),
                               request("undo", "pdf_undo", {{"doc", 1}}),
                               request("list", "pdf_annotate_list", {{"doc", 1}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", undone.string()}}),
                               request("no ids", "pdf_annotate_delete", {{"doc", 1}}),
                               request("no doc", "pdf_annotate_delete", {{"doc", 9}, {"ids", {"10 0"}}})});
  ASSERT_TRUE(run.reply("delete").contains("ok")) << run.reply("delete").dump();
  ASSERT_TRUE(run.reply("undo").contains("ok")) << run.reply("undo").dump();
  EXPECT_EQ(listed_ids(run.reply("list")),
            (std::vector<std::string>{"10 0@0", "12 0@0", "14 0@0", "@0", "13 0@1", "12 0@1"}));
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  QPDF saved;
  saved.processFile(undone.string().c_str());
  // The order counts as well: 10 and 11 have to return to the front of the array, not to its end.
  EXPECT_EQ(page_annots_text(saved).front(),
            "[ 10 0 R 11 0 R 12 0 R 14 0 R << /C [ 0 0 1 ] /Rect [ 100 100 200 200 ] /Subtype /Square >> ]");
  EXPECT_TRUE(saved.getObjectByID(20, 0).isStream());
  // The marker must come back with the stream, since it is what tells a generated appearance from
  // one that came with the file.
  EXPECT_TRUE(saved.getObjectByID(20, 0).getDict().hasKey("/QVAP"));

  EXPECT_FALSE(is_command_error(run.reply("no ids"))) << "a missing key is the shell's plain-text rejection";
  // The reply is neither a success nor a command error with a code, so both have to be ruled out.
  EXPECT_FALSE(run.reply("no ids").contains("ok"));
  EXPECT_EQ(run.reply("no doc")["err"]["code"], "DOCUMENT_NOT_FOUND");
}

// The note names the page itself as its pop-up, and /Annots also lists the page and the page tree
// node 2. Removing those objects the way a real annotation is removed would destroy the document,
// so only their references may go.
TEST(AnnotationDelete, APageNamedAsAPopUpOnlyLosesItsReference) {
  const auto dir = fresh_test_dir("annotate-delete-page");
  const auto file = write_fixture(
      dir / "self.pdf",
      assemble_pdf({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                    {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R 3 0 R 2 0 R] >>"},
                    {10, 0, "<< /Type /Annot /Subtype /Text /Rect [10 10 34 34] /Popup 3 0 R >>"}}));
  const auto saved = dir / "saved.pdf";
  // The request names the tree node 2 directly, while page 3 is reached only through the note's
  // /Popup. Together they cover both ways to an object that is not an annotation.
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("delete", "pdf_annotate_delete", {{"doc", 1}, {"ids", {"10 0", "2 0"}}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("delete").contains("ok")) << run.reply("delete").dump();
  // The count is taken from the open document, before the saved file is read back.
  EXPECT_EQ(run.reply("delete")["ok"]["pageCount"], 1);
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  QPDF qpdf;
  qpdf.processFile(saved.string().c_str());
  // This has to hold before front() is called, because an empty page list has no first element.
  ASSERT_EQ(qpdf.getAllPages().size(), 1u);
  QPDFObjectHandle page = qpdf.getAllPages().front();
  // All three references are gone, so the array is empty and the key is removed with it. Object 10
  // was a real annotation and is the one that disappears from the file.
  EXPECT_FALSE(page.hasKey("/Annots"));
  EXPECT_FALSE(exists(qpdf, 10));
}
