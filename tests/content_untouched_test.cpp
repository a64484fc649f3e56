// Content edits change only what they were asked to: on small pages that
// hold what a rebuilt page loses (two fonts sharing a base font with other
// encodings, a shading, an inline image, marked content with properties, a
// form XObject, forms that draw images and text through the page's
// resources, clipped text and text that clips) and on plain pages (texts
// after the edited one, a page turned by 90 degrees), moving, deleting,
// editing a neighbouring text (in its own font, in system fonts, a new
// size and colour), adding a text line and a whiteout leave every other
// object's render, text (pdftotext) and fonts (pdffonts) as they were, and
// the saved file passes qpdf --check.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/fixtures.h"
#include "support/page_snapshot.h"
#include "support/test_engine.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// What a fixture page holds besides its feature.
struct PageParts {
  // Content after the marker.
  std::string after;
  // The page's boxes and rotation.
  std::string geometry = "/MediaBox [0 0 612 792]";
  // Further "/Font" entries.
  std::string fonts;
};

// A Letter page whose content is feature followed by the marker text
// "Edited" (14 pt Helvetica at 72, 60), with /F1 (Helvetica, WinAnsi) and
// the given further resources; objects from 6 on are extra.
std::string feature_pdf(const std::string& feature, const std::string& resources,
                        const std::vector<std::string>& extra = {}, const std::string& catalog_extra = "",
                        const PageParts& parts = {}) {
  const std::string content = feature + "\nBT /F1 14 Tf 72 60 Td (Edited) Tj ET\n" + parts.after;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R " + parts.geometry + " /Resources << /Font << /F1 4 0 R " + parts.fonts +
          " >> " + resources + " >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return pdf_from_objects(objects);
}

std::string form_stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 2 x 2 image XObject of one colour.
std::string rgb_image(int r, int g, int b) {
  std::string pixels;
  for (int i = 0; i < 4; ++i) pixels += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  return form_stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                     pixels);
}

struct Fixture {
  std::string name;
  std::string pdf;
};

std::vector<Fixture> fixtures() {
  return {
      {"two fonts sharing Helvetica with other encodings",
       feature_pdf("BT /F1 24 Tf 72 600 Td (ABC plain) Tj ET BT /F2 24 Tf 72 560 Td (ABC coded) Tj ET",
                   "", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                        "/BaseEncoding /WinAnsiEncoding /Differences [65 /X /Y /Z] >> >>"})},
      {"shading", feature_pdf("q 100 450 300 150 re W n /Sh1 sh Q BT /F1 18 Tf 72 420 Td (Under the gradient) Tj ET",
                              "/Shading << /Sh1 6 0 R >>",
                              {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 400 0] /Function << "
                               "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] "
                               ">>"})},
      {"inline image",
       feature_pdf("q 100 0 0 100 100 450 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF000000FF000000FFFFFF00> EI Q "
                   "BT /F1 18 Tf 250 500 Td (Beside the picture) Tj ET",
                   "")},
      {"marked content with properties",
       feature_pdf("/OC /MC0 BDC BT /F1 20 Tf 72 600 Td (In a layer) Tj ET EMC "
                   "/Span << /ActualText (Spoken) >> BDC BT /F1 20 Tf 72 560 Td (Spanned) Tj ET EMC",
                   "/Properties << /MC0 6 0 R >>", {"<< /Type /OCG /Name (Layer) >>"},
                   "/OCProperties << /OCGs [6 0 R] /D << /ON [6 0 R] >> >>")},
      {"form XObject",
       feature_pdf("q 1 0 0 1 100 500 cm /Fm1 Do Q", "/XObject << /Fm1 6 0 R >>",
                   {form_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Font << /F1 4 0 R "
                                ">> >>",
                                "0 0.6 0 rg 0 0 200 100 re f BT /F1 16 Tf 1 1 1 rg 10 40 Td (Inside the form) Tj ET")})},
      {"texts after the edited one",
       feature_pdf("", "", {}, "",
                   {.after = "BT /F1 14 Tf 72 90 Td (Second line here) Tj ET "
                             "BT /F1 12 Tf 300 62 Td (Beside it) Tj ET"})},
      {"a page turned by 90 degrees",
       feature_pdf("BT /F1 18 Tf 300 400 Td (A line on the turned page) Tj ET", "", {}, "",
                   {.after = "BT /F1 12 Tf 72 120 Td (Another line) Tj ET",
                    .geometry = "/MediaBox [0 0 792 612] /Rotate 90"})},
      {"forms that draw through the page's resources",
       feature_pdf("q 1 0 0 1 100 500 cm /Fm1 Do Q q 1 0 0 1 100 300 cm /Fm2 Do Q",
                   "/XObject << /Fm1 6 0 R /Fm2 7 0 R /Im1 8 0 R /Im2 9 0 R /Im3 10 0 R /Im4 11 0 R >>",
                   {form_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                                "q 60 0 0 60 0 0 cm /Im1 Do Q q 60 0 0 60 70 0 cm /Im2 Do Q "
                                "BT /F2 12 Tf 0 70 Td (Inside the form) Tj ET"),
                    form_stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                                "q 60 0 0 60 0 0 cm /Im3 Do Q q 60 0 0 60 70 0 cm /Im4 Do Q"),
                    rgb_image(220, 30, 30), rgb_image(30, 200, 30), rgb_image(30, 30, 220), rgb_image(200, 200, 30)},
                   "", {.fonts = "/F2 4 0 R"})},
      {"clipped text and text that clips",
       feature_pdf("q 72 590 120 30 re W n BT /F1 28 Tf 72 595 Td (Clipped words here) Tj ET Q "
                   "q BT 7 Tr /F1 40 Tf 72 510 Td (Clip) Tj ET 0 0 1 rg 60 500 200 60 re f Q",
                   "")},
  };
}

// Around the marker's rectangle, where its new text may reach whichever way
// the page turns it: a marker's width and height on every side.
std::vector<Rect> around_marker(const Rect& r) { return {{r.x - r.w, r.y - r.h, r.w * 3, r.h * 3}}; }

struct Edit {
  std::string name;
  // Runs the edit of the marker (its index and rectangle).
  std::function<Result<Json>(Engine&, DocumentId, uint32_t, const Rect&)> run;
  // The areas the edit may change besides the marker's own.
  std::function<std::vector<Rect>(const Rect&)> changed;
  // Words the edit takes away or brings.
  std::vector<std::string> words;
};

std::vector<Edit> edits() {
  return {
      {"move",
       [](Engine& e, DocumentId d, uint32_t i, const Rect& r) {
         return move_object(e, d, 0, i, InRect{400, 700, r.w, r.h});
       },
       [](const Rect& r) { return std::vector<Rect>{{400, 700, r.w, r.h}}; },
       {}},
      {"delete", [](Engine& e, DocumentId d, uint32_t i, const Rect&) { return delete_object(e, d, 0, i); },
       [](const Rect&) { return std::vector<Rect>{}; }, {}},
      {"edit",
       [](Engine& e, DocumentId d, uint32_t i, const Rect&) {
         return edit_text(e, d, 0, i, TextChange{.text = "Changed", .size = std::nullopt, .color = "#c00000"});
       },
       around_marker, {"Changed"}},
      {"retype in system fonts",
       [](Engine& e, DocumentId d, uint32_t i, const Rect&) {
         return edit_text(e, d, 0, i, TextChange{.text = "Ge\u00e4ndert", .size = std::nullopt, .color = std::nullopt});
       },
       around_marker, {"Ge\u00e4ndert"}},
      {"restyle",
       [](Engine& e, DocumentId d, uint32_t i, const Rect&) {
         return edit_text(e, d, 0, i, TextChange{.text = "Edited", .size = 18, .color = "#0050c0"});
       },
       around_marker, {}},
      {"added line",
       [](Engine& e, DocumentId d, uint32_t, const Rect&) {
         return add_text(e, d, 0, NewText{.x = 400, .y = 640, .text = "Added line", .size = 12, .color = "#000000"});
       },
       [](const Rect&) { return std::vector<Rect>{{400, 635, 150, 25}}; }, {"Added", "line"}},
      {"whiteout",
       [](Engine& e, DocumentId d, uint32_t, const Rect&) {
         return whiteout(e, d, 0, InRect{60, 700, 120, 40}, std::nullopt);
       },
       [](const Rect&) { return std::vector<Rect>{{60, 700, 120, 40}}; }, {}},
  };
}

// The words of text but the marker's, each word of dropped taken out once.
std::vector<std::string> words_of(const std::string& text, const std::vector<std::string>& dropped) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    if (word != "Edited") words.push_back(word);
  }
  for (const std::string& word : dropped) {
    if (auto found = std::find(words.begin(), words.end(), word); found != words.end()) words.erase(found);
  }
  std::sort(words.begin(), words.end());
  return words;
}

// pdffonts' lines without the object number columns.
std::vector<std::string> font_lines(const fs::path& file) {
  std::istringstream in(run_tool("pdffonts " + shell_quote(file)).output);
  std::vector<std::string> lines;
  int skipped = 0;
  for (std::string line; std::getline(in, line);) {
    if (skipped++ < 2) continue;
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    if (columns.size() > 2) columns.resize(columns.size() - 2);
    std::string joined;
    for (const std::string& c : columns) joined += c + " ";
    lines.push_back(joined);
  }
  return lines;
}

std::optional<uint32_t> marker_index(const Json& objects, Rect& rect) {
  for (const Json& entry : objects) {
    if (entry["kind"] == "text" && entry["text"] == "Edited") {
      rect = listed_rect(entry);
      return entry["index"].get<uint32_t>();
    }
  }
  return std::nullopt;
}

}  // namespace

TEST(ContentUntouched, EveryEditLeavesTheRestOfTheseFragilePagesAsItWas) {
  const fs::path dir = fresh_test_dir("content_untouched");
  for (const Fixture& fixture : fixtures()) {
    const fs::path original = write_fixture(dir / "original.pdf", fixture.pdf);
    const std::string text_before = run_tool("pdftotext -q " + shell_quote(original) + " -").output;
    const std::vector<std::string> fonts_before = font_lines(original);
    for (const Edit& edit : edits()) {
      SCOPED_TRACE(fixture.name + ", " + edit.name);
      const DocumentId doc = open_test_document(fixture.pdf);
      auto before = snapshot_page(doc, 0);
      ASSERT_TRUE(before);
      Rect marker;
      auto index = marker_index(before->objects, marker);
      ASSERT_TRUE(index) << before->objects.dump();

      auto done = on_test_engine([&](Engine& engine) { return edit.run(engine, doc, *index, marker); });
      ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
      auto now = snapshot_page(doc, 0);
      ASSERT_TRUE(now);
      auto saved = snapshot_saved_page(now->bytes, 0);
      ASSERT_TRUE(saved);

      std::vector<Rect> changed = edit.changed(marker);
      changed.push_back(marker);
      EXPECT_EQ(pixels_changed_outside(before->image, saved->image, changed), 0u);

      const fs::path file = write_fixture(dir / "edited.pdf", now->bytes);
      EXPECT_EQ(words_of(run_tool("pdftotext -q " + shell_quote(file) + " -").output, edit.words),
                words_of(text_before, {}));
      const std::vector<std::string> fonts_after = font_lines(file);
      for (const std::string& line : fonts_before) {
        EXPECT_NE(std::find(fonts_after.begin(), fonts_after.end(), line), fonts_after.end()) << line;
      }
      const ToolOutput check = run_tool("qpdf --check " + shell_quote(file));
      EXPECT_EQ(check.exit_code, 0) << check.output;
      on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
    }
  }
}
