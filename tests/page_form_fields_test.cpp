// Form fields follow the pages their widgets are on: deleting a page takes
// its fields (and what was typed into them) out of the file, and the files
// that extracting and splitting write hold the fields of their own pages
// only, under their own names.

#include <gtest/gtest.h>

#include <sstream>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include "support/destination_survey.h"
#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The entries go in as raw dictionary text, so references such as 3 0 R must match the numbering
// of the form being built. /F 4 sets the Print flag. A widget given no /T or /FT, like the two of
// "shared", takes its name and type from its /Parent.
std::string widget(const std::string& entries) { return "<< /Type /Annot /Subtype /Widget /F 4 " + entries + " >>"; }

// Two pages. Page 0: "name" (its own widget) and one widget of "shared";
// page 1: "secret" holding a patient number, the other widget of "shared",
// and "group.inner" below a field that has no widget of its own.
std::string make_two_page_form() {
  // Objects are numbered by their place in this list, starting at 1, so an entry added in the
  // middle breaks the references to all later ones. The widgets 8 and 9 of field 6 sit on
  // different pages: deleting page 1 must drop widget 9 but keep the field. Object 10 has no value
  // or widget of its own and loses its last child with that page.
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
  // Objects 6 to 9 only name and group; the widgets 10 to 13 carry the field type and, except for
  // f1_02[0], a value. A full name joins the /T entries from the top with dots, so object 12 is
  // topmostSubform[0].Page2[0].f2_01[0].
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

// One page, three fields whose appearances name their fonts in resources
// of their own, under the names the AcroForm's /DR gives them too: "name"
// typed "foobar" in /Helv, the check box "agree" ticked in /ZaDb, and
// "hash" typed "hashfont" in a font named F#12 (written /F#2312).
std::string make_font_form() {
  // Fonts 7, 8 and 12 are each reached in two ways: from the AcroForm's /DR for the /DA strings,
  // and from an appearance's own /Resources for its drawing. A font name changed while forms are
  // joined has to change in the text and in the dictionary it is looked up in.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 7 0 R /ZaDb 8 0 R /F#2312 12 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R 6 0 R] >>",
      widget("/FT /Tx /T (name) /V (foobar) /DA (/Helv 12 Tf 0 g) /Rect [20 150 200 175] /AP << /N 9 0 R >>"),
      widget("/FT /Btn /T (agree) /V /Yes /AS /Yes /DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> /Rect [20 100 40 120] "
             "/AP << /N << /Yes 10 0 R /Off 11 0 R >> >>"),
      // 6
      widget("/FT /Tx /T (hash) /V (hashfont) /DA (/F#2312 10 Tf 0 g) /Rect [20 40 200 65] /AP << /N 13 0 R >>"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 180 25] /Resources << /Font << /Helv 7 0 R >> >>",
                    "/Tx BMC q BT /Helv 12 Tf 0 g 2 7 Td (foobar) Tj ET Q EMC"),
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /ZaDb 8 0 R >> >>",
                    "q BT /ZaDb 16 Tf 0 g 3 4 Td (4) Tj ET Q"),
      // 11
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >>", ""),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 180 25] /Resources << /Font << /F#2312 12 0 R >> >>",
                    "/Tx BMC q BT /F#2312 10 Tf 0 g 2 7 Td (hashfont) Tj ET Q EMC"),
  });
}

// The font names that "Tf" selects in content or a /DA string, as names
// (escapes read), each with its operation's text.
std::vector<std::pair<std::string, std::string>> selected_fonts(const std::string& content) {
  // Splitting at white space relies on operands and operators standing apart, and on no text
  // string holding a font selection, since strings are not recognised as such.
  std::vector<std::string> tokens;
  std::istringstream words(content);
  for (std::string word; words >> word;) tokens.push_back(word);
  std::vector<std::pair<std::string, std::string>> fonts;
  // Tf takes a name and a size before it, so the name is two tokens back; starting at 2 keeps that
  // index in range. In "/Helv 12 Tf" the match is at i = 2, the name at 0 and the size at 1.
  for (size_t i = 2; i < tokens.size(); ++i) {
    if (tokens[i] != "Tf" || !tokens[i - 2].starts_with('/')) continue;
    std::string name;
    const std::string& written = tokens[i - 2];
    for (size_t k = 0; k < written.size(); ++k) {
      // A # followed by two characters is one escaped byte. For /F#2312 the # at k = 2 takes "23",
      // hexadecimal for #, and the remaining 12 is copied, which gives /F#12. The bound leaves a #
      // too near the end as it is.
      if (written[k] == '#' && k + 2 < written.size()) {
        name += static_cast<char>(std::stoi(written.substr(k + 1, 2), nullptr, 16));
        k += 2;
      } else {
        name += written[k];
      }
    }
    fonts.emplace_back(name, written + " " + tokens[i - 1] + " Tf");
  }
  return fonts;
}

// Every font selection of the file's widgets that names no font: in an
// appearance stream, one its resources do not hold; in a /DA string, one
// the AcroForm's /DR does not hold. Read with qpdf.
Names unresolved_fonts(const fs::path& file) {
  QPDF pdf;
  pdf.processFile(file.string().c_str());
  QPDFObjectHandle defaults = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
  Names unresolved;
  auto check = [&unresolved](const std::string& text, QPDFObjectHandle fonts, const std::string& where) {
    for (const auto& [name, operation] : selected_fonts(text)) {
      // With no font dictionary at all, each selection counts as unresolved instead of being
      // skipped.
      if (!fonts.isDictionary() || !fonts.hasKey(name)) unresolved.push_back(where + ": " + operation);
    }
  };
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    for (QPDFObjectHandle widget : page.getKey("/Annots").aitems()) {
      const std::string field = widget.getKey("/T").getUTF8Value();
      // Only a /DA on the widget itself is checked, not one inherited from a parent or the
      // AcroForm.
      if (widget.getKey("/DA").isString()) check(widget.getKey("/DA").getStringValue(), defaults, field + " /DA");
      std::vector<QPDFObjectHandle> appearances;
      // /N is a single stream for a text field but a dictionary of streams by state for a check
      // box. Both /Yes and /Off are taken, whatever /AS selects, since a viewer can switch to the
      // other one later.
      QPDFObjectHandle normal = widget.getKey("/AP").getKey("/N");
      if (normal.isStream()) appearances.push_back(normal);
      if (normal.isDictionary()) {
        for (auto [state, stream] : normal.ditems()) appearances.push_back(stream);
      }
      for (QPDFObjectHandle stream : appearances) {
        // The stream data is decoded first, as the saved file may hold it compressed. The buffer
        // is not zero-terminated text, so its size is passed along.
        auto data = stream.getStreamData();
        const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // An appearance finds its fonts in its own /Resources; a font present only in /DR does not
        // count here.
        check(content, stream.getDict().getKey("/Resources").getKey("/Font"), field + " appearance");
      }
    }
  }
  return unresolved;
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
  // Page numbers count from 0, so {1} removes the second page. The order matters: "fields" and the
  // first save see the deletion, "fields-undone" the restored form, and the second save the result
  // of the redo.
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
  // One widget of "shared" went with its page; the field stays because the other is still on page
  // 0.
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
    // A field gone from the lists could still leave its object in the file, so the typed values
    // are looked for in the file's text.
    EXPECT_EQ(text.find("Patient 4417-XK"), std::string::npos);
    EXPECT_EQ(text.find("Hidden 42"), std::string::npos);
    // The kept value is found in the same text, which shows that field values are readable there
    // and that the two misses above mean something.
    EXPECT_NE(text.find("(both)"), std::string::npos);
  }
}

TEST(PageFormFields, ExtractedAndSplitFilesHoldTheFieldsOfTheirOwnPages) {
  const fs::path dir = fresh_test_dir("fields-split");
  const fs::path file = write_fixture(dir / "tax.pdf", make_nested_form());
  fs::create_directories(dir / "parts");
  // Splitting by one page gives tax-1.pdf to tax-3.pdf, counted from 1, while the pages to extract
  // count from 0: {0, 2} is the first and the last. The extracted file must be written before it
  // is opened as document 2.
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
  // Each name keeps its full path though sibling branches are gone. The extracted file must stay
  // fourth, since its list is used again as cases[3] below.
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

TEST(PageFormFields, AFormMergedWithItselfOrInsertedIntoItselfDrawsTheValuesOfEveryCopy) {
  const fs::path dir = fresh_test_dir("fields-fonts");
  const fs::path file = write_fixture(dir / "form.pdf", make_font_form());
  // Only one open comes before the insert, yet it addresses document 2, because the merge takes
  // number 1; moving the merge changes the numbers. Inserting at 1 puts the copy behind the form's
  // only page, so both files have two pages with the same font names.
  const auto run = run_driver({
      request("merge", "pdf_merge_files", {{"paths", {file.string(), file.string()}}, {"path", (dir / "merged.pdf").string()}}),
      request("open", "pdf_open", {{"path", file.string()}}),
      request("insert", "pdf_pages_insert_files", {{"doc", 2}, {"at", 1}, {"paths", {file.string()}}, {"password", nullptr}}),
      request("save", "pdf_save_as", {{"doc", 2}, {"path", (dir / "inserted.pdf").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_TRUE(run.reply("merge").contains("ok")) << run.reply("merge").dump();
  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();

  for (const fs::path& saved : {dir / "merged.pdf", dir / "inserted.pdf"}) {
    SCOPED_TRACE(saved.filename().string());
    EXPECT_EQ(run_qpdf_tool("--check '" + saved.string() + "'").exit_code, 0);
    EXPECT_EQ(unresolved_fonts(saved), Names{});
    // poppler draws every copy's typed values and the tick (ZapfDingbats
    // "4") of both check boxes; it says so when a font name leads nowhere.
    for (const char* page : {"1", "2"}) {
      SCOPED_TRACE(std::string("page ") + page);
      // The same number for -f and -l limits the text to one page, so a copy that draws nothing
      // cannot hide behind the other. UTF-8 output is needed for the tick, which is outside
      // Latin-1, and the final - sends the text to standard output.
      const ToolOutput text = run_tool(std::string("pdftotext -enc UTF-8 -f ") + page + " -l " + page + " " +
                                       shell_quote(saved) + " -");
      EXPECT_NE(text.output.find("foobar"), std::string::npos) << text.output;
      EXPECT_NE(text.output.find("hashfont"), std::string::npos) << text.output;
      EXPECT_NE(text.output.find("\u2714"), std::string::npos) << text.output;
      EXPECT_EQ(text.output.find("Unknown font tag"), std::string::npos) << text.output;
    }
  }
}
