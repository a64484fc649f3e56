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

TEST(HostilePageTree, PageCopiesHoldEveryPageShownOrRefuse) {
  // Page trees that qpdf and PDFium read differently. Merging, inserting,
  // extracting and splitting copy pages at the object level; a copy either
  // holds every page PDFium showed or the command fails with a clear error
  // and writes nothing (before, merging and inserting silently dropped the
  // pages qpdf did not see).
  const fs::path dir = fresh_test_dir("hostile-page-copies");
  const fs::path good = write_fixture(dir / "good.pdf", make_lettered_pdf(1));
  struct Case {
    std::string name;
    std::string pdf;
    bool must_refuse;  // qpdf reads another number of pages than PDFium shows
  };
  const std::vector<Case> cases = {
      // PDFium counts three pages, qpdf finds two.
      {"counts-more-than-it-holds",
       two_page_pdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>", "/Parent 2 0 R", "/Parent 2 0 R"), true},
      {"missing-kid",
       two_page_pdf("<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] /Count 3 >>", "/Parent 2 0 R", "/Parent 2 0 R"),
       false},
      // The catalog's /Pages is the page itself.
      {"pages-is-a-page",
       assemble_pdf({{1, 0, "<< /Type /Catalog /Pages 3 0 R >>"},
                     {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 10 0 R >>"},
                     {10, 0, "<< >>", "0 0 1 rg 10 10 50 50 re f"}}),
       false},
      {"counts-fewer-than-it-holds",
       two_page_pdf("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", "/Parent 2 0 R", "/Parent 2 0 R"), false},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / c.name;
    fs::create_directories(out / "split");
    const fs::path file = write_fixture(out / (c.name + ".pdf"), c.pdf);
    const auto run = run_driver({
        request("good", "pdf_open", {{"path", good.string()}}),
        request("open", "pdf_open", {{"path", file.string()}}),
        request("merge", "pdf_merge_files",
                {{"paths", {good.string(), file.string()}}, {"path", (out / "merged.pdf").string()}}),
        request("insert", "pdf_pages_insert_files", {{"doc", 1}, {"at", 1}, {"paths", DriverJson::array({file.string()})}}),
        request("good-after", "pdf_state", {{"doc", 1}}),
        request("extract", "pdf_pages_extract",
                {{"doc", 2}, {"pages", {0}}, {"path", (out / "extracted.pdf").string()}}),
        request("split", "pdf_pages_split",
                {{"doc", 2}, {"mode", {{"mode", "every"}, {"pages", 1}}}, {"dir", (out / "split").string()}}),
    });
    ASSERT_EQ(run.exit_code, 0) << "the driver went down";
    ASSERT_TRUE(run.reply("open").contains("ok")) << run.reply("open").dump();
    const int shown = run.reply("open")["ok"]["pageCount"];
    const auto& good_state = run.reply("good")["ok"];

    for (const char* id : {"merge", "insert", "extract", "split"}) {
      const auto& reply = run.reply(id);
      if (reply.contains("ok")) {
        EXPECT_FALSE(c.must_refuse) << id << " copied pages of a tree the object level reads differently";
        continue;
      }
      EXPECT_EQ(reply["err"]["code"], "PDF_REWRITE_FAILED") << id << ": " << reply.dump();
      EXPECT_NE(reply["err"]["message"], "PDF_REWRITE_FAILED") << id << ": the message names the fault";
    }
    if (const auto& merged = run.reply("merge"); merged.contains("ok")) {
      EXPECT_EQ(merged["ok"]["pageCount"], shown + 1);
    } else {
      EXPECT_FALSE(fs::exists(out / "merged.pdf"));
      EXPECT_NE(merged["err"]["message"].get<std::string>().find(file.filename().string()), std::string::npos)
          << "the message names the file";
    }
    if (const auto& inserted = run.reply("insert"); inserted.contains("ok")) {
      EXPECT_EQ(inserted["ok"]["state"]["pageCount"], shown + 1);
    }
    if (run.reply("extract").contains("err")) EXPECT_FALSE(fs::exists(out / "extracted.pdf"));
    if (const auto& split = run.reply("split"); split.contains("ok")) {
      EXPECT_EQ(split["ok"].size(), static_cast<size_t>(shown));
    } else {
      EXPECT_TRUE(fs::is_empty(out / "split"));
    }
    if (run.reply("insert").contains("err")) {
      EXPECT_EQ(run.reply("good-after")["ok"], good_state) << "the document as it was";
    }
  }
}
