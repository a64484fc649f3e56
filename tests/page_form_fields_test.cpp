// Form fields follow the pages their widgets are on: deleting a page takes
// its fields (and what was typed into them) out of the file, and the files
// that extracting and splitting write hold the fields of their own pages
// only, under their own names.

#include <gtest/gtest.h>

#include "support/destination_survey.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

std::string widget(const std::string& entries) { return "<< /Type /Annot /Subtype /Widget /F 4 " + entries + " >>"; }

// Two pages. Page 0: "name" (its own widget) and one widget of "shared";
// page 1: "secret" holding a patient number, the other widget of "shared",
// and "group.inner" below a field that has no widget of its own.
std::string make_two_page_form() {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 8 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 9 0 R 11 0 R] >>",
      widget("/FT /Tx /T (name) /V (Ann) /Rect [72 700 272 720] /P 3 0 R"),
      // 6
      "<< /FT /Tx /T (shared) /V (both) /Kids [8 0 R 9 0 R] >>",
      widget("/FT /Tx /T (secret) /V (Patient 4417-XK) /Rect [72 700 272 720] /P 4 0 R"),
      widget("/Parent 6 0 R /Rect [72 600 272 620] /P 3 0 R"),
      widget("/Parent 6 0 R /Rect [72 600 272 620] /P 4 0 R"),
      "<< /T (group) /Kids [11 0 R] >>",
      // 11
      widget("/Parent 10 0 R /FT /Tx /T (inner) /V (Hidden 42) /Rect [72 500 272 520] /P 4 0 R"),
  });
}

// A tax form's layout: one top-level field, a field per page below it, the
// terminal fields below those; three pages.
std::string make_nested_form() {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [13 0 R] >>",
      // 6
      "<< /T (topmostSubform[0]) /Kids [7 0 R 8 0 R 9 0 R] >>",
      "<< /T (Page1[0]) /Parent 6 0 R /Kids [10 0 R 11 0 R] >>",
      "<< /T (Page2[0]) /Parent 6 0 R /Kids [12 0 R] >>",
      "<< /T (Page3[0]) /Parent 6 0 R /Kids [13 0 R] >>",
      // 10
      widget("/Parent 7 0 R /FT /Tx /T (f1_01[0]) /V (one) /Rect [72 700 272 720] /P 3 0 R"),
      widget("/Parent 7 0 R /FT /Tx /T (f1_02[0]) /Rect [72 600 272 620] /P 3 0 R"),
      widget("/Parent 8 0 R /FT /Tx /T (f2_01[0]) /V (two) /Rect [72 700 272 720] /P 4 0 R"),
      widget("/Parent 9 0 R /FT /Tx /T (f3_01[0]) /V (three) /Rect [72 700 272 720] /P 5 0 R"),
  };
  return pdf_from_objects(objects);
}

Names listed_names(const DriverJson& reply) {
  Names names;
  for (const auto& field : reply["ok"]) names.push_back(field["name"]);
  return names;
}

std::vector<size_t> widget_counts(const DriverJson& reply) {
  std::vector<size_t> counts;
  for (const auto& field : reply["ok"]) counts.push_back(field["widgets"].size());
  return counts;
}

}  // namespace

TEST(PageFormFields, DeletingAPageTakesItsFieldsAndTheirValuesOutOfTheFile) {
  const fs::path dir = fresh_test_dir("fields-delete");
  const fs::path file = write_fixture(dir / "form.pdf", make_two_page_form());
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      request("delete", "pdf_pages_delete", {{"doc", 1}, {"pages", {1}}}),
      request("fields", "pdf_forms_list", {{"doc", 1}}),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", (dir / "deleted.pdf").string()}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
      request("fields-undone", "pdf_forms_list", {{"doc", 1}}),
      request("redo", "pdf_redo", {{"doc", 1}}),
      request("save-redone", "pdf_save_as", {{"doc", 1}, {"path", (dir / "redone.pdf").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("delete").contains("ok")) << run.reply("delete").dump();
  EXPECT_EQ(listed_names(run.reply("fields")), (Names{"name", "shared"}));
  EXPECT_EQ(widget_counts(run.reply("fields")), (std::vector<size_t>{1, 1}));
  EXPECT_EQ(listed_names(run.reply("fields-undone")), (Names{"name", "shared", "secret", "group.inner"}));

  for (const fs::path& saved : {dir / "deleted.pdf", dir / "redone.pdf"}) {
    SCOPED_TRACE(saved.filename().string());
    EXPECT_EQ(run_qpdf_tool("--check '" + saved.string() + "'").exit_code, 0);
    const DestinationSurvey survey = survey_destinations(saved);
    EXPECT_EQ(survey.placed_fields, (Names{"name", "shared"}));
    EXPECT_EQ(survey.unplaced_fields, Names{});
    EXPECT_EQ(survey.missing_references, 0);
    const std::string text = expanded_file_text(saved);
    EXPECT_EQ(text.find("Patient 4417-XK"), std::string::npos);
    EXPECT_EQ(text.find("Hidden 42"), std::string::npos);
    EXPECT_NE(text.find("(both)"), std::string::npos);
  }
}

TEST(PageFormFields, ExtractedAndSplitFilesHoldTheFieldsOfTheirOwnPages) {
  const fs::path dir = fresh_test_dir("fields-split");
  const fs::path file = write_fixture(dir / "tax.pdf", make_nested_form());
  fs::create_directories(dir / "parts");
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      request("split", "pdf_pages_split",
              {{"doc", 1}, {"mode", {{"mode", "every"}, {"pages", 1}}}, {"dir", (dir / "parts").string()}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {0, 2}}, {"path", (dir / "first-last.pdf").string()}}),
      request("open-extract", "pdf_open", {{"path", (dir / "first-last.pdf").string()}}),
      request("fields", "pdf_forms_list", {{"doc", 2}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("split").contains("ok")) << run.reply("split").dump();
  ASSERT_TRUE(run.reply("extract").contains("ok")) << run.reply("extract").dump();

  const std::string top = "topmostSubform[0].";
  struct Case {
    fs::path file;
    Names fields;
  };
  const std::vector<Case> cases = {
      {dir / "parts" / "tax-1.pdf", {top + "Page1[0].f1_01[0]", top + "Page1[0].f1_02[0]"}},
      {dir / "parts" / "tax-2.pdf", {top + "Page2[0].f2_01[0]"}},
      {dir / "parts" / "tax-3.pdf", {top + "Page3[0].f3_01[0]"}},
      {dir / "first-last.pdf", {top + "Page1[0].f1_01[0]", top + "Page1[0].f1_02[0]", top + "Page3[0].f3_01[0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    EXPECT_EQ(run_qpdf_tool("--check '" + c.file.string() + "'").exit_code, 0);
    const DestinationSurvey survey = survey_destinations(c.file);
    EXPECT_EQ(survey.placed_fields, c.fields);
    EXPECT_EQ(survey.unplaced_fields, Names{});
    EXPECT_EQ(survey.missing_references, 0);
  }
  EXPECT_EQ(expanded_file_text(dir / "parts" / "tax-2.pdf").find("(three)"), std::string::npos);
  // The program reads the extracted fields with their values.
  EXPECT_EQ(listed_names(run.reply("fields")), cases[3].fields);
  EXPECT_EQ(run.reply("fields")["ok"][2]["value"], "three");
}
