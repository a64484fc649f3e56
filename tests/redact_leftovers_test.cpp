// What a redaction leaves of the redacted text outside page content: form
// field values are searched like page text, the fields a redaction reaches
// keep the text neither in their tooltips nor in their values, a form's XFA
// goes, and whatever still holds the text elsewhere is named in the result.
// Saved files are read back with poppler and qpdf.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/redaction_fixtures.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

DriverJson open(const fs::path& file) { return request("open", "pdf_open", {{"path", file.string()}}); }
DriverJson wait_for(int channel) { return {{"cmd", "@wait"}, {"args", {{"channel", channel}}}}; }

DriverJson find(const std::string& text) {
  return request("find", "pdf_redact_find_start",
                 {{"doc", 1}, {"query", {{"text", text}}}, {"onEvent", {{"__channel", 1}}}});
}

DriverJson apply(const DriverJson& marks) {
  return request("apply", "pdf_redact_apply_start",
                 {{"doc", 1}, {"marks", marks}, {"options", DriverJson::object()}, {"onEvent", {{"__channel", 2}}}});
}

// The final event of a job's channel.
DriverJson outcome(const DriverRun& run, int channel) {
  const auto events = run.channel_events(channel);
  return events.empty() ? DriverJson() : events.back();
}

std::string qdf_of(const fs::path& pdf, const fs::path& out) {
  const auto run = run_tool("qpdf --qdf --object-streams=disable " + shell_quote(pdf) + " " + shell_quote(out));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return read_file_bytes(out);
}

// Two Letter pages of a form with XFA. Page 0 shows the label "Patient Alice
// Smith"; beside it the field "name" (value "Bob") carries the label as its
// tooltip. "notes" holds "Alice called"; "copy" holds "Alice" and shows it
// in a widget on each page. The XFA template repeats the label.
std::string form_with_xfa_pdf() {
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 13 0 R >> >> /XFA [(template) 11 0 R (datasets) 12 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
      "/Resources << /Font << /F1 13 0 R >> >> /Annots [6 0 R 7 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 14 0 R "
      "/Resources << /Font << /F1 13 0 R >> >> /Annots [10 0 R] >>",
      stream_object("", "BT /F1 12 Tf 72 700 Td (Patient Alice Smith) Tj ET"),
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /TU (Patient Alice Smith) /V (Bob) "
      "/Rect [300 690 500 710] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (notes) /V (Alice called) /Rect [72 500 300 520] /P 3 0 R >>",
      "<< /FT /Tx /T (copy) /V (Alice) /Kids [9 0 R 10 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [72 400 300 420] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [72 400 300 420] /P 4 0 R >>",
      stream_object("", "<template><subform><draw><value><text>Patient Alice Smith</text></value></draw>"
                        "<field name=\"name\"/></subform></template>"),
      stream_object("", "<xfa:datasets><data><name>Bob</name><notes>Alice called</notes></data></xfa:datasets>"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      stream_object("", "BT /F1 12 Tf 72 700 Td (Second page) Tj ET"),
  });
}

TEST(RedactionLeftovers, FieldValuesAreFoundAndReachedFieldsAndXfaKeepNoRedactedText) {
  const fs::path dir = fresh_test_dir("redact-form-texts");
  const fs::path source = write_fixture(dir / "form.pdf", form_with_xfa_pdf());
  const auto found = run_driver({open(source), find("alice"), wait_for(1)});
  const DriverJson done = outcome(found, 1);
  ASSERT_EQ(done["type"], "done") << done.dump();
  DriverJson first_page = DriverJson::array();
  std::vector<std::pair<int, float>> where;  // page and view-space top of each mark
  for (const DriverJson& mark : done["result"]) {
    where.emplace_back(mark["page"].get<int>(), mark["rects"][0]["y"].get<float>());
    if (mark["page"] == 0) first_page.push_back(mark);
  }
  std::sort(where.begin(), where.end());
  // The label's text, then the widgets of "notes" and "copy" (view space:
  // y = 792 - top), and the other widget of "copy".
  ASSERT_EQ(where.size(), 4u) << done.dump();
  EXPECT_EQ(where[0].first, 0);
  EXPECT_NEAR(where[1].second, 272, 0.5);
  EXPECT_NEAR(where[2].second, 372, 0.5);
  EXPECT_EQ(where[3], (std::pair<int, float>{1, 372}));

  // Only the first page is redacted: "copy" keeps its other widget.
  const fs::path saved = dir / "redacted.pdf";
  const auto applied = run_driver({open(source), apply(first_page), wait_for(2),
                                   request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  const DriverJson result = outcome(applied, 2);
  ASSERT_EQ(result["type"], "done") << result.dump();
  EXPECT_EQ(result["result"]["remaining"], DriverJson::array());
  ASSERT_TRUE(applied.reply("save").contains("ok")) << applied.reply("save").dump();

  EXPECT_FALSE(contains(run_tool("pdftotext " + shell_quote(saved) + " -").output, "Alice"));
  const std::string qdf = qdf_of(saved, dir / "qdf.pdf");
  EXPECT_FALSE(contains(qdf, "Alice")) << "no tooltip, value, appearance or XFA packet keeps it";
  EXPECT_FALSE(contains(qdf, "/XFA"));
  for (const char* kept : {"/TU (Patient Smith)", "/V (Bob)", "/T (copy)"}) EXPECT_TRUE(contains(qdf, kept)) << kept;

  const auto reopened = run_driver({open(saved), request("fields", "pdf_forms_list", {{"doc", 1}})});
  ASSERT_TRUE(reopened.reply("fields").contains("ok")) << reopened.reply("fields").dump();
  for (const DriverJson& field : reopened.reply("fields")["ok"]) {
    EXPECT_NE(field["name"], "notes") << "its only widget was redacted";
    if (field["name"] == "name") EXPECT_EQ(field["tooltip"], "Patient Smith");
    if (field["name"] == "copy") EXPECT_EQ(field["value"], "");
  }
}

// One page saying "Contract for Alice", with the catalog entries, page
// annotations and objects (from 6 on) of one case; with info, object 6 is
// the document information.
struct Leftover {
  const char* name;
  std::string catalog;
  std::string annots;
  std::vector<std::string> objects;
  bool info = false;
  std::vector<std::string> remaining;
};

std::string leftover_pdf(const Leftover& c) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + c.catalog + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> /Annots [" + c.annots + "] >>",
      stream_object("", "BT /F1 12 Tf 72 700 Td (Contract for Alice) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  objects.insert(objects.end(), c.objects.begin(), c.objects.end());
  std::string pdf = pdf_from_objects(objects);
  if (c.info) {
    const std::string root = "/Root 1 0 R >>";
    pdf.replace(pdf.find(root), root.size(), "/Root 1 0 R /Info 6 0 R >>");
  }
  return pdf;
}

// Each place that keeps the redacted word (in another letter case, encoded
// or escaped as readers read it), none of them under the mark, is named;
// the page itself no longer shows the word.
TEST(RedactionLeftovers, TheResultNamesWhereTheRedactedTextRemains) {
  const std::string outline = "/Outlines 6 0 R";
  const Leftover cases[] = {
      {"bookmark in PDFDocEncoding", outline, "",
       {"<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
        "<< /Title (Chapter one) /Parent 6 0 R /First 8 0 R /Last 8 0 R /Count 1 >>",
        "<< /Title (Notes on Alice) /Parent 7 0 R >>"},
       false, {"bookmarks"}},
      {"bookmark in UTF-16", outline, "",
       {"<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
        "<< /Title <FEFF0041004C0049004300450020D83DDCC4> /Parent 6 0 R >>"},
       false, {"bookmarks"}},
      {"document information", "", "", {"<< /Title (Who is Alice) >>"}, true, {"info"}},
      {"XMP metadata", "/Metadata 6 0 R", "",
       {stream_object("/Type /Metadata /Subtype /XML", "<x:xmpmeta><dc:title>Al&#105;ce&apos;s file</dc:title></x:xmpmeta>")},
       false, {"metadata"}},
      {"a link's address", "", "6 0 R",
       {"<< /Type /Annot /Subtype /Link /Rect [72 100 200 120] /A << /S /URI /URI (https://example.com/alice) >> >>"},
       false, {"links"}},
      {"a text field's value elsewhere on the page", "/AcroForm << /Fields [6 0 R] >>", "6 0 R",
       {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (other) /V (ALICE) /Rect [300 100 500 120] /P 3 0 R >>"},
       false, {"fields"}},
      {"a note", "", "6 0 R", {"<< /Type /Annot /Subtype /Text /Rect [500 100 520 120] /Contents (Call alice) >>"},
       false, {"annotations"}},
      {"nowhere", "", "", {}, false, {}},
  };
  // The word on the page (view space: "Alice" sets from x 138, baseline 92).
  const DriverJson marks = {{{"page", 0},
                             {"rects", {{{"x", 136}, {"y", 80}, {"w", 30}, {"h", 16}}}},
                             {"text", "Alice"},
                             {"source", "search"}}};
  for (const Leftover& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fresh_test_dir("redact-leftovers");
    const fs::path source = write_fixture(dir / "leftovers.pdf", leftover_pdf(c));
    const fs::path saved = dir / "redacted.pdf";
    const auto run = run_driver({open(source), apply(marks), wait_for(2),
                                 request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
    const DriverJson result = outcome(run, 2);
    ASSERT_EQ(result["type"], "done") << result.dump();
    EXPECT_EQ(result["result"]["remaining"], DriverJson(c.remaining));
    EXPECT_FALSE(contains(run_tool("pdftotext " + shell_quote(saved) + " -").output, "Alice"));
  }
}

// Every place the result names can be cleaned from inside the program: the
// texts are taken out of the bookmark titles and field values that hold
// them, the link and the note that hold them go (the note's pop-up with it),
// and the document information goes with the hidden-information removal.
// Asked again after each step, the places shrink until none is left; what
// does not hold the text stays as it is. Before, only the document
// information could be cleaned, and a bookmark kept the word in the saved
// file.
TEST(RedactionLeftovers, EveryPlaceNamedCanBeCleanedAndIsAskedAgainAfterEachChange) {
  const Leftover c{"everywhere",
                   "/Outlines 7 0 R /AcroForm << /Fields [10 0 R] >>",
                   "10 0 R 11 0 R 12 0 R 13 0 R 14 0 R",
                   {"<< /Title (Who is Alice) >>",
                    "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>",
                    "<< /Title (Chapter one) /Parent 7 0 R /Next 9 0 R >>",
                    "<< /Title <FEFF004E006F0074006500730020006F006E00200041004C004900430045> /Parent 7 0 R /Prev 8 0 R >>",
                    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (other) /V (ALICE) /Rect [300 100 500 120] /P 3 0 R >>",
                    "<< /Type /Annot /Subtype /Link /Rect [72 100 200 120] /A << /S /URI /URI (https://example.com/alice) >> >>",
                    "<< /Type /Annot /Subtype /Text /Rect [500 100 520 120] /Contents (Call alice) /Popup 13 0 R >>",
                    "<< /Type /Annot /Subtype /Popup /Rect [500 130 600 200] /Parent 12 0 R >>",
                    "<< /Type /Annot /Subtype /Text /Rect [540 100 560 120] /Contents (Keep me) >>"},
                   true,
                   {}};
  const fs::path dir = fresh_test_dir("redact-leftovers-cleaned");
  const fs::path source = write_fixture(dir / "leftovers.pdf", leftover_pdf(c));
  const fs::path saved = dir / "cleaned.pdf";
  const DriverJson marks = {{{"page", 0},
                             {"rects", {{{"x", 136}, {"y", 80}, {"w", 30}, {"h", 16}}}},
                             {"text", "Alice"},
                             {"source", "search"}}};
  const DriverJson texts = {{"doc", 1}, {"texts", {"Alice"}}};
  const auto run = run_driver({open(source), apply(marks), wait_for(2),
                               request("where", "pdf_redact_remaining", texts),
                               request("take-out", "pdf_redact_remove_remaining", texts),
                               request("again", "pdf_redact_remove_remaining", texts),
                               request("state", "pdf_state", {{"doc", 1}}),
                               request("sanitize", "pdf_redact_sanitize", {{"doc", 1}, {"options", {{"metadata", true}}}}),
                               request("nowhere", "pdf_redact_remaining", texts),
                               request("outline", "pdf_outline", {{"doc", 1}}),
                               request("fields", "pdf_forms_list", {{"doc", 1}}),
                               request("notes", "pdf_annotate_list", {{"doc", 1}}),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})});
  const DriverJson result = outcome(run, 2);
  ASSERT_EQ(result["type"], "done") << result.dump();
  const DriverJson everywhere = {"bookmarks", "info", "links", "fields", "annotations"};
  EXPECT_EQ(result["result"]["remaining"], everywhere);
  EXPECT_EQ(run.reply("where")["ok"], everywhere);

  const DriverJson& taken = run.reply("take-out");
  ASSERT_TRUE(taken.contains("ok")) << taken.dump();
  EXPECT_EQ(taken["ok"]["remaining"], DriverJson({"info"}));
  EXPECT_EQ(taken["ok"]["state"]["undoLabel"], "remove_redacted_text");
  // Nothing left there: refused, and the document stays as it was.
  EXPECT_EQ(run.error_code("again"), "NOTHING_TO_REMOVE");
  EXPECT_EQ(run.reply("state")["ok"]["revision"], taken["ok"]["state"]["revision"]);
  ASSERT_TRUE(run.reply("sanitize").contains("ok")) << run.reply("sanitize").dump();
  EXPECT_EQ(run.reply("nowhere")["ok"], DriverJson::array());

  std::vector<std::string> titles;
  for (const DriverJson& item : run.reply("outline")["ok"]) titles.push_back(item["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Chapter one", "Notes on"}));
  ASSERT_EQ(run.reply("fields")["ok"].size(), 1u) << run.reply("fields").dump();
  EXPECT_EQ(run.reply("fields")["ok"][0]["value"], "");
  std::vector<std::string> notes;
  for (const DriverJson& note : run.reply("notes")["ok"]) notes.push_back(note["contents"]);
  EXPECT_EQ(notes, std::vector<std::string>{"Keep me"});

  ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("save").dump();
  EXPECT_EQ(run_tool("qpdf --check " + shell_quote(saved)).exit_code, 0);
  EXPECT_FALSE(contains(run_tool("pdftotext " + shell_quote(saved) + " -").output, "Alice"));
  const std::string qdf = qdf_of(saved, dir / "qdf.pdf");
  for (const char* gone : {"lice", "LICE", "example.com", "/Popup"}) EXPECT_FALSE(contains(qdf, gone)) << gone;
  for (const char* kept : {"(Chapter one)", "(Keep me)", "/T (other)"}) EXPECT_TRUE(contains(qdf, kept)) << kept;
}

}  // namespace
