// Duplicating pages that carry annotations and form widgets: the copies are
// annotations of their own (pop-ups, widgets and all), the driver survives
// every later step on them (render, rotate, reorder, save, undo, reopen),
// and the saved files hold a consistent annotation and field structure.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <qpdf/QPDF.hh>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/qpdf_inspect.h"

namespace fs = std::filesystem;

namespace {

// /Length counts the bytes of data alone: the line breaks after "stream" and before "endstream"
// stay outside it. For kGreenBox that is 23. An empty dictionary or empty data still gives a
// well-formed stream object, the latter with /Length 0.
std::string stream_object(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Fills the whole 40 by 40 /BBox of the appearance streams that use it, so the annotation shows as
// a solid box in a render.
const std::string kGreenBox = "0 1 0 rg 0 0 40 40 re f";

// A note whose pop-up the page lists too, each naming the other.
std::string make_popup_pdf() {
  // References go by position in this list, counted from 1: the catalog is 1, the page 3, the note
  // 5, the pop-up 6, the note's appearance 7. Adding or moving an entry means renumbering them.
  // The note is written as two adjacent literals without a comma between them, so it stays one
  // object.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
      stream_object("", "0 0 1 rg 10 10 20 20 re f"),
      "<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Contents (note) /P 3 0 R /Popup 6 0 R "
      "/AP << /N 7 0 R >> >>",
      "<< /Type /Annot /Subtype /Popup /Rect [60 100 180 160] /Parent 5 0 R /P 3 0 R >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", kGreenBox),
  });
}

// A text field whose only widget is a kid of the field dictionary.
std::string make_kid_widget_pdf() {
  // Field 7 carries the name and value, and widget 5 only its place and appearance. They are tied
  // both ways, by /Kids and /Parent, and a copied widget needs both ties to pass the survey.
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R] >>",
      stream_object("", ""),
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [50 50 90 90] /P 3 0 R /F 4 /AP << /N 6 0 R >> >>",
      stream_object("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", kGreenBox),
      "<< /FT /Tx /T (name) /V (value) /Kids [5 0 R] >>",
  });
}

// Direct objects and null give 0, which no real object has as its number. Two annotations written
// directly into /Annots therefore share the number 0, and the survey reports the second one as
// listed twice.
int object_number(QPDFObjectHandle object) { return object.isIndirect() ? object.getObjectID() : 0; }

// What the saved file says about the annotations of each page.
struct AnnotationSurvey {
  // Pages are counted from 0 in the rest of the survey, so annotations has exactly this many
  // entries.
  size_t pages = 0;
  // Object numbers of the annotations, per page.
  std::vector<std::vector<int>> annotations;
  // Problems found: an annotation listed on two pages, a /P naming another
  // page, a /Popup whose target is not on the page or does not name its
  // annotation back, a widget its field does not list.
  std::vector<std::string> problems;
  // Per top-level field name, the pages of its widgets.
  std::map<std::string, std::vector<size_t>> widget_pages_by_field;
};

// Works in passes, because the pop-up and field checks need the finished map from annotation to
// page, and the last check needs the finished set of listed widgets. Findings are collected as
// text instead of asserted here, so a caller compares them with an empty list and sees them all at
// once.
AnnotationSurvey survey_annotations(const fs::path& file) {
  // The object handles below belong to this QPDF and are used only while it lives. The returned
  // survey holds just numbers and strings, so it can outlive it.
  QPDF qpdf;
  qpdf.processFile(file.string().c_str());
  AnnotationSurvey survey;
  std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  survey.pages = pages.size();
  std::map<int, size_t> page_of;
  for (size_t p = 0; p < pages.size(); ++p) {
    // Added before the check for /Annots, so that a page without annotations still has its empty
    // entry and the index stays the page index.
    survey.annotations.emplace_back();
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      const int number = object_number(annotation);
      survey.annotations.back().push_back(number);
      // emplace leaves an existing entry alone: if annotation 5 is listed on pages 0 and 1,
      // page_of[5] stays 0 and the second listing is reported. A repeat within one page is
      // reported in the same words.
      if (auto [at, added] = page_of.emplace(number, p); !added) {
        survey.problems.push_back("annotation " + std::to_string(number) + " is on two pages");
      }
      QPDFObjectHandle owner = annotation.getKey("/P");
      // /P is optional, so a missing one passes. One that is there must match the page in object
      // number and generation.
      if (owner.isIndirect() && owner.getObjGen() != pages[p].getObjGen()) {
        survey.problems.push_back("annotation " + std::to_string(number) + " names another page");
      }
    }
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      QPDFObjectHandle popup = annotation.getKey("/Popup");
      if (popup.isIndirect()) {
        // contains comes first because operator[] would add an unknown pop-up with the value 0,
        // making it look as if it were on page 0.
        if (!page_of.contains(popup.getObjectID()) || page_of[popup.getObjectID()] != p) {
          survey.problems.push_back("a pop-up of page " + std::to_string(p) + " is elsewhere");
        }
        // Catches a copy that still shares the pop-up of its source. If a copied note 8 on page 1
        // named pop-up 6 of page 0, whose /Parent is 5, both this check and the one above would
        // report it.
        if (object_number(popup.getKey("/Parent")) != annotation.getObjectID()) {
          survey.problems.push_back("a pop-up of page " + std::to_string(p) + " names another parent");
        }
      }
    }
  }
  QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
  // A file without a form gives null here, which skips the field loop and leaves
  // widget_pages_by_field empty.
  QPDFObjectHandle fields = form.isDictionary() ? form.getKey("/Fields") : QPDFObjectHandle::newNull();
  std::set<int> listed_widgets;
  if (fields.isArray()) {
    for (QPDFObjectHandle field : fields.aitems()) {
      // The entry is made even if no widget turns up on a page. Top-level fields of the same name
      // add to one entry, so the result does not tell one field with two widgets from two fields
      // sharing a name.
      auto& widget_pages = survey.widget_pages_by_field[field.getKey("/T").getUTF8Value()];
      QPDFObjectHandle kids = field.getKey("/Kids");
      // A field without /Kids is taken as its own widget. Kids are taken as widgets directly;
      // deeper levels of the field tree are not walked.
      std::vector<QPDFObjectHandle> widgets = kids.isArray() ? kids.getArrayAsVector()
                                                             : std::vector<QPDFObjectHandle>{field};
      for (QPDFObjectHandle widget : widgets) {
        listed_widgets.insert(widget.getObjectID());
        // A widget that no page lists adds nothing, so the page list comes out too short and the
        // caller's comparison fails. The pages stand in the order of /Fields and /Kids, not
        // sorted.
        if (page_of.contains(widget.getObjectID())) widget_pages.push_back(page_of[widget.getObjectID()]);
        // Skipped for a field that is its own widget, which has no parent field to name.
        if (kids.isArray() && widget.getKey("/Parent").getObjGen() != field.getObjGen()) {
          survey.problems.push_back("a widget of field " + field.getKey("/T").getUTF8Value() +
                                    " names another parent");
        }
      }
    }
  }
  for (size_t p = 0; p < pages.size(); ++p) {
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      // The reverse of the field loop: a widget copied onto a page but not entered in the form
      // shows up only here.
      if (annotation.getKey("/Subtype").isNameAndEquals("/Widget") &&
          !listed_widgets.contains(annotation.getObjectID())) {
        survey.problems.push_back("a widget of page " + std::to_string(p) + " belongs to no field");
      }
    }
  }
  return survey;
}

}  // namespace

TEST(PageDuplicate, CopiesOfAnnotatedPagesSurviveEveryLaterStep) {
  const fs::path dir = fresh_test_dir("pages-duplicate-annotated");
  struct Case {
    std::string name;
    std::string pdf;
    // Widget pages per field after duplicating page 0.
    std::map<std::string, std::vector<size_t>> fields;
  };
  // An empty map demands that the saved file has no top-level fields at all. {0, 1} demands one
  // widget on the source page and one on its copy, in that order.
  const std::vector<Case> cases = {
      {"popup", make_popup_pdf(), {}},
      {"kid-widget", make_kid_widget_pdf(), {{"name", {0, 1}}}},
      {"merged-widget", make_red_form_field_pdf(), {{"name", {0, 1}}}},  // the widget is the field
      {"plain", make_lettered_pdf(1), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = write_fixture(dir / (c.name + ".pdf"), c.pdf);
    const fs::path duplicated = dir / (c.name + "-duplicated.pdf");
    const fs::path undone = dir / (c.name + "-undone.pdf");
    // Scale and tile are the same for each render, which is what makes the pixel files comparable
    // byte for byte.
    auto render = [](const std::string& id, int doc, int page) {
      return request(id, "pdf_render", {{"doc", doc}, {"page", page}, {"scale", 1}, {"tile", {0, 0, 300, 300}}});
    };
    // The request ids repeat from case to case and name the .bin files, so each case needs a
    // directory of its own.
    const fs::path renders = dir / c.name;
    fs::create_directories(renders);
    // The copy of page 0 lands at index 1 and is saved before it is rotated and moved, so the file
    // holds the plain duplicate. After the order {1, 0} the copy is page 0. Three undos take back
    // reorder, rotation and duplication, newest first. The reopened file is the second document of
    // this run, hence doc 2.
    const auto run = run_driver({
        request("open", "pdf_open", {{"path", file.string()}}),
        request("duplicate", "pdf_pages_duplicate", {{"doc", 1}, {"pages", {0}}}),
        render("render-copy", 1, 1),
        request("save", "pdf_save_as", {{"doc", 1}, {"path", duplicated.string()}}),
        request("rotate", "pdf_pages_rotate", {{"doc", 1}, {"pages", {1}}, {"degrees", 90}}),
        request("reorder", "pdf_pages_reorder", {{"doc", 1}, {"order", {1, 0}}}),
        render("render-moved", 1, 0),
        request("undo-reorder", "pdf_undo", {{"doc", 1}}),
        request("undo-rotate", "pdf_undo", {{"doc", 1}}),
        request("undo-duplicate", "pdf_undo", {{"doc", 1}}),
        render("render-undone", 1, 0),
        request("save-undone", "pdf_save_as", {{"doc", 1}, {"path", undone.string()}}),
        request("reopen", "pdf_open", {{"path", duplicated.string()}}),
        render("render-reopened", 2, 1),
    }, {.bytes_dir = renders});
    ASSERT_EQ(run.exit_code, 0) << "the driver went down";
    for (const char* id : {"duplicate", "render-copy", "save", "rotate", "reorder", "render-moved", "undo-reorder",
                           "undo-rotate", "undo-duplicate", "render-undone", "save-undone", "reopen",
                           "render-reopened"}) {
      EXPECT_FALSE(run.reply(id).contains("err")) << id << ": " << run.reply(id).dump();
    }
    EXPECT_EQ(run.reply("duplicate")["ok"]["pageCount"], 2);
    EXPECT_EQ(run.reply("undo-duplicate")["ok"]["pageCount"], 1);
    // The copy draws what the page draws.
    EXPECT_EQ(read_file_bytes(renders / "render-reopened.bin"), read_file_bytes(renders / "render-undone.bin"));

    // qpdf exits with a nonzero code for warnings as well as for errors, so 0 rules out both.
    EXPECT_EQ(run_qpdf_tool("--check '" + duplicated.string() + "'").exit_code, 0);
    const AnnotationSurvey copy = survey_annotations(duplicated);
    // Must stop the test on failure, because annotations[1] is read below.
    ASSERT_EQ(copy.pages, 2u);
    EXPECT_EQ(copy.problems, std::vector<std::string>{});
    EXPECT_EQ(copy.annotations[1].size(), copy.annotations[0].size());
    EXPECT_EQ(copy.widget_pages_by_field, c.fields);

    // After the undos the saved file must hold no trace of the copy that breaks the links, such as
    // a /P naming a page that went.
    const AnnotationSurvey original = survey_annotations(undone);
    EXPECT_EQ(original.pages, 1u);
    EXPECT_EQ(original.problems, std::vector<std::string>{});
  }
}

// Pages that come from another file (inserted, extracted, merged) bring their
// annotations and form fields along; the driver saves what it made (the
// earlier page import crashed that save once the other file was closed).
TEST(PageCopiesFromOtherFiles, AnnotationsAndFieldsComeAlongIntoEveryResult) {
  const fs::path dir = fresh_test_dir("pages-foreign-annotated");
  const fs::path plain = write_fixture(dir / "plain.pdf", make_lettered_pdf(2));
  const fs::path widget = write_fixture(dir / "widget.pdf", make_kid_widget_pdf());
  const fs::path popup = write_fixture(dir / "popup.pdf", make_popup_pdf());
  const fs::path inserted = dir / "inserted.pdf";
  const fs::path extracted = dir / "extracted.pdf";
  const fs::path merged = dir / "merged.pdf";
  // Inserting at index 1 gives the first lettered page, widget, pop-up, second lettered page. The
  // extract takes pages 1 and 2 of that, so it has to run before the undo. The merge works from
  // paths alone and names no open document.
  const auto run = run_driver({
      request("open", "pdf_open", {{"path", plain.string()}}),
      request("insert", "pdf_pages_insert_files",
              {{"doc", 1}, {"at", 1}, {"paths", {widget.string(), popup.string()}}}),
      request("render", "pdf_render", {{"doc", 1}, {"page", 1}, {"scale", 1}}),
      request("save", "pdf_save_as", {{"doc", 1}, {"path", inserted.string()}}),
      request("extract", "pdf_pages_extract", {{"doc", 1}, {"pages", {1, 2}}, {"path", extracted.string()}}),
      request("merge", "pdf_merge_files", {{"paths", {popup.string(), widget.string()}}, {"path", merged.string()}}),
      request("undo", "pdf_undo", {{"doc", 1}}),
  });
  ASSERT_EQ(run.exit_code, 0) << "the driver went down";
  for (const char* id : {"insert", "render", "save", "extract", "merge", "undo"}) {
    EXPECT_FALSE(run.reply(id).contains("err")) << id << ": " << run.reply(id).dump();
  }
  EXPECT_EQ(run.reply("insert")["ok"]["inserted"], 2);
  EXPECT_EQ(run.reply("undo")["ok"]["pageCount"], 2);

  struct Expected {
    fs::path file;
    size_t pages;
    std::vector<size_t> widget_pages;
  };
  // The widget page follows from the order of the sources: index 1 after the insertion, 0 in the
  // extract, which starts with it, and 1 in the merge, where the pop-up file comes first. Page
  // counts are 2 + 2, 2 and 1 + 1.
  for (const auto& e : std::vector<Expected>{{inserted, 4, {1}}, {extracted, 2, {0}}, {merged, 2, {1}}}) {
    SCOPED_TRACE(e.file.filename().string());
    EXPECT_EQ(run_qpdf_tool("--check '" + e.file.string() + "'").exit_code, 0);
    const AnnotationSurvey survey = survey_annotations(e.file);
    EXPECT_EQ(survey.pages, e.pages);
    EXPECT_EQ(survey.problems, std::vector<std::string>{});
    EXPECT_EQ(survey.widget_pages_by_field, (std::map<std::string, std::vector<size_t>>{{"name", e.widget_pages}}));
  }
}
