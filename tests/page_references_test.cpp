// What leads to pages and what sits on them follows the pages through
// deleting, extracting, splitting, merging and inserting: links, outline
// entries and named destinations lead to the same page afterwards, or, when
// that page is gone, are removed or lose their target; form fields go with
// the pages their widgets were on. Checked through the driver's own reading
// (links, outline, fields) and in the saved files with qpdf.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/destination_survey.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

using Pages = std::vector<std::vector<int>>;

// Pages A B C D. Page A links to B and to later pages in every form a
// destination takes: an array, a go-to action, a name (/Dests), a string
// (the name tree) and a page number; D links back to A. The outline leads to
// A, to B (with a child leading to C), to C by string and to B by name; the
// document opens at B.
std::string make_linked_pdf() {
  std::string pdf = with_links(make_lettered_pdf(4), 0,
                               {
                                   "/Rect [72 700 172 720] /Dest [{page 1} /Fit]",
                                   "/Rect [72 650 172 670] /Dest [{page 2} /XYZ 0 792 0]",
                                   "/Rect [72 600 172 620] /A << /S /GoTo /D [{page 1} /Fit] >>",
                                   "/Rect [72 550 172 570] /A << /S /GoTo /D [{page 3} /Fit] >>",
                                   "/Rect [72 500 172 520] /Dest /toB",
                                   "/Rect [72 450 172 470] /Dest (toC)",
                                   "/Rect [72 400 172 420] /Dest [2 /Fit]",
                                   "/Rect [72 350 172 370] /A << /S /URI /URI (https://example.com) >>",
                               });
  pdf = with_links(pdf, 3, {"/Rect [72 700 172 720] /Dest [{page 0} /Fit]"});
  pdf = with_outline(pdf, {{"(A)", "/Dest [{page 0} /Fit]", {}},
                           {"(B)", "/Dest [{page 1} /Fit]", {{"(B1)", "/A << /S /GoTo /D [{page 2} /Fit] >>", {}}}},
                           {"(C)", "/Dest (toC)", {}},
                           {"(named B)", "/Dest /toB", {}}});
  return edit_pdf(pdf, [](QPDF& qpdf) {
    QPDFObjectHandle root = qpdf.getRoot();
    root.replaceKey("/Dests", parse_fixture_object(qpdf, "<< /toA [{page 0} /Fit] /toB [{page 1} /Fit] >>"));
    root.replaceKey("/Names", parse_fixture_object(
                                  qpdf, "<< /Dests << /Names [(toB2) << /D [{page 1} /Fit] >> (toC) [{page 2} /Fit]] >> >>"));
    root.replaceKey("/OpenAction", parse_fixture_object(qpdf, "[{page 1} /Fit]"));
  });
}

// The page of each link the driver lists, per page (null: no page).
Pages driver_link_pages(const DriverRun& run, const std::string& prefix, size_t page_count) {
  Pages pages;
  for (size_t p = 0; p < page_count; ++p) {
    pages.emplace_back();
    for (const auto& link : run.reply(prefix + std::to_string(p))["ok"]) {
      pages.back().push_back(link["page"].is_null() ? kNowhere : link["page"].get<int>());
    }
  }
  return pages;
}

std::vector<DriverJson> link_requests(const std::string& prefix, int doc, size_t page_count) {
  std::vector<DriverJson> requests;
  for (size_t p = 0; p < page_count; ++p) {
    requests.push_back(request(prefix + std::to_string(p), "pdf_links", {{"doc", doc}, {"page", p}}));
  }
  return requests;
}

// Titles and pages of the outline as the driver reads it, depth first.
void flatten_outline(const DriverJson& items, std::vector<std::pair<std::string, int>>& out) {
  for (const auto& item : items) {
    out.emplace_back(item["title"].get<std::string>(), item["page"].is_null() ? kNowhere : item["page"].get<int>());
    flatten_outline(item["children"], out);
  }
}

std::vector<std::pair<std::string, int>> outline_of(const DriverJson& reply) {
  std::vector<std::pair<std::string, int>> out;
  flatten_outline(reply["ok"], out);
  return out;
}

void expect_sound_file(const fs::path& file) {
  EXPECT_EQ(run_qpdf_tool("--check '" + file.string() + "'").exit_code, 0) << file;
  EXPECT_EQ(survey_destinations(file).missing_references, 0) << file;
}

}  // namespace

TEST(PageReferences, DeletingAPageRemovesWhatLedThereAndKeepsEveryOtherTarget) {
  const fs::path dir = fresh_test_dir("references-delete");
  const fs::path file = write_fixture(dir / "linked.pdf", make_linked_pdf());
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", file.string()}})};
  auto append = [&](std::vector<DriverJson> more) { requests.insert(requests.end(), more.begin(), more.end()); };
  append(link_requests("before-", 1, 4));
  append({request("outline-before", "pdf_outline", {{"doc", 1}}),
          request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {1}}}),
          request("save", "pdf_save_as", {{"doc", 1}, {"path", (dir / "deleted.pdf").string()}})});
  append(link_requests("after-", 1, 3));
  append({request("outline-after", "pdf_outline", {{"doc", 1}}), request("undo", "pdf_undo", {{"doc", 1}})});
  append(link_requests("undone-", 1, 4));
  append({request("outline-undone", "pdf_outline", {{"doc", 1}}), request("redo", "pdf_redo", {{"doc", 1}})});
  append(link_requests("redone-", 1, 3));
  append({request("outline-redone", "pdf_outline", {{"doc", 1}}),
          request("save-redone", "pdf_save_as", {{"doc", 1}, {"path", (dir / "redone.pdf").string()}})});
  const auto run = run_driver(requests);
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("delete").contains("ok")) << run.reply("delete").dump();
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();

  // The web link lists without a page; the links to B went; those to C and D
  // lead to them at their new places; D's link back to A stays.
  const Pages before = {{1, 2, 1, 3, 1, 2, 2, kNowhere}, {}, {}, {0}};
  const Pages after = {{1, 2, 1, 1, kNowhere}, {}, {0}};
  EXPECT_EQ(driver_link_pages(run, "before-", 4), before);
  EXPECT_EQ(driver_link_pages(run, "after-", 3), after);
  const std::vector<std::pair<std::string, int>> outline_before = {{"A", 0}, {"B", 1}, {"B1", 2}, {"C", 2}, {"named B", 1}};
  const std::vector<std::pair<std::string, int>> outline_after = {
      {"A", 0}, {"B", kNowhere}, {"B1", 1}, {"C", 1}, {"named B", kNowhere}};
  EXPECT_EQ(outline_of(run.reply("outline-before")), outline_before);
  EXPECT_EQ(outline_of(run.reply("outline-after")), outline_after);

  // Undo brings back every link and entry, redo the deletion's result.
  EXPECT_EQ(driver_link_pages(run, "undone-", 4), before);
  EXPECT_EQ(outline_of(run.reply("outline-undone")), outline_before);
  EXPECT_EQ(driver_link_pages(run, "redone-", 3), after);
  EXPECT_EQ(outline_of(run.reply("outline-redone")), outline_after);

  for (const fs::path& saved : {dir / "deleted.pdf", dir / "redone.pdf"}) {
    SCOPED_TRACE(saved.filename().string());
    expect_sound_file(saved);
    const DestinationSurvey survey = survey_destinations(saved);
    EXPECT_EQ(survey.links, (Pages{{1, 2, 1, 1}, {}, {0}}));
    EXPECT_EQ(survey.outline, (std::vector<std::pair<std::string, int>>{
                                  {"A", 0}, {"B", kNoTarget}, {"B1", 1}, {"C", 1}, {"named B", kNoTarget}}));
    EXPECT_EQ(survey.named, (std::map<std::string, int>{{"toA", 0}, {"toC", 1}}));
    EXPECT_EQ(survey.open_action, kNoTarget);
  }
  EXPECT_EQ(page_texts(dir / "deleted.pdf"), (std::vector<std::string>{"A", "C", "D"}));
}

TEST(PageReferences, CopiedPagesLeadToEachOtherInTheNewFile) {
  const fs::path dir = fresh_test_dir("references-copies");
  const fs::path file = write_fixture(dir / "linked.pdf", make_linked_pdf());
  const fs::path host = write_fixture(dir / "host.pdf", make_pdf({{.text = "H"}}));
  fs::create_directories(dir / "split");
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {0, 2}}, {"path", (dir / "extract.pdf").string()}}),
      request("split", "pdf_pages_split",
              {{"doc", 1}, {"mode", {{"mode", "every"}, {"pages", 2}}}, {"dir", (dir / "split").string()}}),
      request("merge", "pdf_merge_files", {{"paths", {file.string(), file.string()}}, {"path", (dir / "merge.pdf").string()}}),
      request("open-host", "pdf_open", {{"path", host.string()}}),
      request("insert", "pdf_pages_insert_files", {{"doc", 3}, {"at", 1}, {"paths", {file.string()}}}),
      request("save", "pdf_save_as", {{"doc", 3}, {"path", (dir / "insert.pdf").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  for (const char* id : {"extract", "split", "merge", "insert", "save"}) {
    ASSERT_FALSE(run.reply(id).contains("err")) << id << ": " << run.reply(id).dump();
  }

  struct Case {
    fs::path file;
    Pages links;  // per page, where each link with a destination leads
  };
  const std::vector<Case> cases = {
      // A and C: A's links to C (array, string, page number) lead to the
      // new page 1; those to B and D went.
      {dir / "extract.pdf", {{1, 1, 1}, {}}},
      // A B, then C D: D's link back to A went.
      {dir / "split" / "linked-1.pdf", {{1, 1, 1}, {}}},
      {dir / "split" / "linked-2.pdf", {{}, {}}},
      // Each copy's links lead within that copy.
      {dir / "merge.pdf", {{1, 2, 1, 3, 1, 2, 2}, {}, {}, {0}, {5, 6, 5, 7, 5, 6, 6}, {}, {}, {4}}},
      {dir / "insert.pdf", {{}, {2, 3, 2, 4, 2, 3, 3}, {}, {}, {1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    expect_sound_file(c.file);
    EXPECT_EQ(survey_destinations(c.file).links, c.links);
  }
  // The driver reads the extracted file's links as they are written.
  const auto reopened = run_driver({request("open", "pdf_open", {{"path", (dir / "extract.pdf").string()}}),
                                    request("links-0", "pdf_links", {{"doc", 1}, {"page", 0}})});
  EXPECT_EQ(driver_link_pages(reopened, "links-", 1), (Pages{{1, 1, 1, kNowhere}}));
}

TEST(PageReferences, ADocumentTheObjectLevelCannotReadStillLosesItsPages) {
  // PDFium opens this corpus file without a password; qpdf cannot decrypt
  // it. Deleting goes through PDFium there, as it always did.
  fs::path file;
  for (const fs::path& pdf : corpus_pdfs()) {
    if (pdf.filename() == "unfilterable-with-crypt.pdf") file = pdf;
  }
  if (file.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";
  const auto run = run_driver({request("open", "pdf_open", {{"path", file.string()}}),
                               request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {1, 2}}}),
                               request("undo", "pdf_undo", {{"doc", 1}})});
  ASSERT_EQ(run.exit_code, 0);
  const int pages = run.reply("open")["ok"]["pageCount"];
  EXPECT_EQ(run.reply("delete")["ok"]["pageCount"], pages - 2) << run.reply("delete").dump();
  EXPECT_EQ(run.reply("undo")["ok"]["pageCount"], pages);
}
