// Damaged page trees that PDFium opens and draws but cannot edit safely:
// duplicating and deleting pages answer a clear error and leave the
// document as it was, and the driver stays up (before the guard, missing
// kids crashed it in both and /Parent loops hung its engine thread in
// duplication).

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/pdf_assembler.h"

namespace fs = std::filesystem;

namespace {

// A page tree of two pages (objects 3 and 4, drawing "A" and "B") under the
// given root (object 2) and extra nodes; the catalog is object 1.
std::string two_page_pdf(const std::string& root, const std::string& page_a, const std::string& page_b,
                         std::vector<AssembledObject> extra = {}) {
  std::vector<AssembledObject> objects = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, 0, root},
      {3, 0, "<< /Type /Page " + page_a + " /MediaBox [0 0 200 200] /Contents 10 0 R >>"},
      {4, 0, "<< /Type /Page " + page_b + " /MediaBox [0 0 200 200] /Contents 11 0 R >>"},
      {10, 0, "<< >>", "0 0 1 rg 10 10 50 50 re f"},
      {11, 0, "<< >>", "1 0 0 rg 10 10 50 50 re f"},
  };
  for (auto& object : extra) objects.push_back(std::move(object));
  return assemble_pdf(objects);
}

}  // namespace

TEST(HostilePageTree, DuplicateAndDeleteRefuseAndLeaveTheDocumentAsItWas) {
  const fs::path dir = fresh_test_dir("hostile-page-tree");
  struct Case {
    std::string name;
    std::string pdf;
    int last_page;  // as PDFium counts
  };
  const std::vector<Case> cases = {
      // Object 9 does not exist; PDFium counts it as page 1.
      {"missing-kid",
       two_page_pdf("<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] /Count 3 >>", "/Parent 2 0 R", "/Parent 2 0 R"),
       2},
      {"page-is-own-parent",
       two_page_pdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", "/Parent 3 0 R", "/Parent 2 0 R"), 1},
      // Node 5 holds both pages; 5 and 6 name each other as parent.
      {"nodes-are-each-others-parent",
       two_page_pdf("<< /Type /Pages /Kids [5 0 R] /Count 2 >>", "/Parent 5 0 R", "/Parent 5 0 R",
                    {{5, 0, "<< /Type /Pages /Parent 6 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {6, 0, "<< /Type /Pages /Parent 5 0 R /Kids [5 0 R] /Count 2 >>"}}),
       1},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = write_fixture(dir / (c.name + ".pdf"), c.pdf);
    const auto run = run_driver({
        request("open", "pdf_open", {{"path", file.string()}}),
        request("render", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}}),
        request("duplicate", "pdf_pages_duplicate", {{"doc", 1}, {"pages", {0}}}),
        request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {c.last_page}}}),
        request("duplicate-last", "pdf_pages_duplicate", {{"doc", 1}, {"pages", {c.last_page}}}),
        request("state", "pdf_state", {{"doc", 1}}),
        request("render-again", "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1}}),
    });
    ASSERT_EQ(run.exit_code, 0) << "the driver went down";
    const auto& opened = run.reply("open");
    ASSERT_TRUE(opened.contains("ok")) << opened.dump();
    ASSERT_EQ(opened["ok"]["pageCount"], c.last_page + 1);
    EXPECT_TRUE(run.reply("render").contains("bytes")) << "PDFium draws the document";

    for (const char* id : {"duplicate", "duplicate-last"}) {
      EXPECT_EQ(run.reply(id)["err"]["code"], "PDF_REWRITE_FAILED") << id << ": " << run.reply(id).dump();
    }
    EXPECT_EQ(run.reply("delete")["err"]["code"], "PDFIUM_ERROR") << run.reply("delete").dump();
    EXPECT_NE(run.reply("delete")["err"]["message"], "PDFIUM_ERROR") << "the message names the fault";
    EXPECT_EQ(run.reply("state")["ok"], opened["ok"]);
    EXPECT_EQ(run.reply("render-again")["head"], run.reply("render")["head"]);
  }
}
