// Content edits of a page that was drawn first, as the window always draws
// it, when the page uses a font that is not embedded and that no installed
// font matches: PDFium draws such a font with its built-in multiple-master
// stand-in, whose glyphs take the weight and width of the last glyph drawn,
// so that a document read after a render measures the font's text otherwise
// than one read before it. Each edit must be kept as it is without a render
// (and between renders, page text and a search, as the window does them),
// while a change of an object the edit did not touch is still refused.
// Through the driver: one process, PDFium in the state the window leaves.

#include <gtest/gtest.h>

#include "support/driver.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The fixture's fonts: /F1 a font that is not embedded, named font_name,
// with the flags and widths given; /F2 Helvetica.
struct StandInPage {
  std::string font_name = "ArialNarrow";
  std::string subtype = "TrueType";
  int flags = 32;
  // "/Widths" of the codes 32 to 126, or none: PDFium then takes the
  // stand-in's own advances, which the object level cannot measure.
  bool widths = true;
  // Content before the page's text.
  std::string prefix;
  // A text field whose appearance shows "Field" in /F1, with the AcroForm.
  bool form = false;
  // The content: objects 0 and 1 in /F1, then the text in /F2.
  std::string helvetica = "BT /F2 12 Tf 72 640 Td (Helvetica neighbour) Tj ET";
};

// A Letter page: "Quarterly figures of the narrow face" (object 0) and "A
// second line in it" (object 1) in /F1 at 14 pt, then page.helvetica.
std::string stand_in_pdf(const StandInPage& page) {
  const std::string content = page.prefix +
                              "BT /F1 14 Tf 72 700 Td (Quarterly figures of the narrow face) Tj ET\n"
                              "BT /F1 14 Tf 72 680 Td (A second line in it) Tj ET\n" +
                              page.helvetica;
  std::string widths;
  if (page.widths) {
    widths = " /FirstChar 32 /LastChar 126 /Widths [";
    for (int code = 32; code <= 126; ++code) widths += code == 32 ? "250 " : "480 ";
    widths += "]";
  }
  const std::string field_appearance = "/Tx BMC BT /F1 10 Tf 2 6 Td (Field) Tj ET EMC";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R" +
          std::string(page.form ? " /AcroForm << /Fields [8 0 R] /DA (/F1 10 Tf 0 g) /DR << /Font << /F1 4 0 R "
                                  ">> >> >>"
                                : "") +
          " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 6 0 R >> >>"
      " /Contents 5 0 R" +
          std::string(page.form ? " /Annots [8 0 R]" : "") + " >>",
      "<< /Type /Font /Subtype /" + page.subtype + " /BaseFont /" + page.font_name + widths +
          " /FontDescriptor 7 0 R /Encoding /WinAnsiEncoding >>",
      stream("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /FontDescriptor /FontName /" + page.font_name + " /Flags " + std::to_string(page.flags) +
          " /FontBBox [-200 -250 1100 950] /ItalicAngle 0 /Ascent 900 /Descent -220 /CapHeight 700 /StemV 80 >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /V (Field) /Rect [300 500 420 520] /P 3 0 R "
      "/DA (/F1 10 Tf 0 g) /AP << /N 9 0 R >> >>",
      stream("/Type /XObject /Subtype /Form /BBox [0 0 120 20] /Resources << /Font << /F1 4 0 R >> >>",
             field_appearance),
  });
}

DriverJson content(const DriverJson& id, const std::string& command, DriverJson args) {
  args["doc"] = 1;
  args["page"] = 0;
  return request(id, "pdf_content_" + command, std::move(args));
}

DriverJson render(const std::string& id) {
  return request(id, "pdf_render", {{"doc", 1}, {"page", 0}, {"scale", 1.5}, {"format", "png"}});
}

DriverJson change(const std::string& text, DriverJson more = DriverJson::object()) {
  more["text"] = text;
  return more;
}

// One edit of the sequence, with the label its history entry takes.
struct Edit {
  std::string id;
  DriverJson request;
  std::string label;
};

// Every kind of edit, each after the page was drawn again (and, for some,
// after its text was read or searched), on the objects of stand_in_pdf.
std::vector<DriverJson> edits_after_renders(const fs::path& file, std::vector<Edit>& edits) {
  edits = {
      {"retype", content("retype", "edit_text", {{"index", 1}, {"change", change("A second lien in it")}}), "edit_text"},
      {"restyle",
       content("restyle", "edit_text",
               {{"index", 1}, {"change", change("A second lien in it", {{"size", 16}, {"color", "#1d4ed8"}})}}),
       "edit_text"},
      {"move", content("move", "transform", {{"index", 2}, {"rect", {{"x", 90}, {"y", 170}, {"w", 150}, {"h", 14}}}}),
       "move_object"},
      {"add", content("add", "add_text", {{"spec", {{"x", 72}, {"y", 300}, {"text", "Added"}, {"size", 12},
                                                    {"color", "#000000"}}}}),
       "add_text"},
      {"whiteout", content("whiteout", "whiteout", {{"rect", {{"x", 400}, {"y", 300}, {"w", 40}, {"h", 40}}}}),
       "whiteout"},
      {"delete", content("delete", "delete", {{"index", 0}}), "delete_object"},
  };
  std::vector<DriverJson> requests = {request("open", "pdf_open", {{"path", file.string()}})};
  int step = 0;
  for (const Edit& edit : edits) {
    requests.push_back(render("render-" + edit.id));
    if (step++ % 2 == 1) {
      requests.push_back(request("text-" + edit.id, "pdf_page_text", {{"doc", 1}, {"page", 0}}));
      requests.push_back(request("search-" + edit.id, "pdf_search_start",
                                 {{"doc", 1}, {"query", "line"}, {"onEvent", {{"__channel", step}}}}));
      requests.push_back(DriverJson{{"cmd", "@wait"}, {"args", {{"channel", step}}}});
    }
    requests.push_back(edit.request);
  }
  return requests;
}

}  // namespace

TEST(ContentAfterRender, EditsOfPagesWithAStandInFontAreKeptAfterTheyWereDrawn) {
  const fs::path dir = fresh_test_dir("content-after-render");
  struct Case {
    std::string name;
    StandInPage page;
  };
  const std::vector<Case> cases = {
      {"sans stand-in (TrueType ArialNarrow)", {}},
      {"serif stand-in (Type1 BookmanOldStyle)", {.font_name = "BookmanOldStyle", .subtype = "Type1", .flags = 34}},
      // The additions then compare the page's texts with the snapshot's.
      {"content that leaves a saved state open", {.prefix = "q 1 0 0 1 0 0 cm\n"}},
      // Renders draw the field's appearance in the stand-in too.
      {"page with a form field in the font", {.form = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = write_fixture(dir / (std::to_string(&c - cases.data()) + ".pdf"), stand_in_pdf(c.page));
    std::vector<Edit> edits;
    const DriverRun run = run_driver(edits_after_renders(file, edits));
    int revision = 1;
    for (const Edit& edit : edits) {
      const DriverJson& reply = run.reply(edit.id);
      if (!reply.contains("ok")) {
        ADD_FAILURE() << edit.id << ": " << reply.dump();
        continue;
      }
      const DriverJson& state = reply["ok"].contains("state") ? reply["ok"]["state"] : reply["ok"];
      EXPECT_EQ(state["revision"], ++revision) << edit.id;
      EXPECT_EQ(state["undoLabel"], edit.label) << edit.id;
    }
  }
}

TEST(ContentAfterRender, AChangeOfAnotherObjectIsStillRefusedAfterARender) {
  // "Hello " and "World" share one text block in a stand-in font without
  // widths: deleting "Hello " would move "World" (object 3), whose start the
  // object level cannot measure. Objects 0 and 1 are the stand-in's lines.
  const fs::path file =
      write_fixture(fresh_test_dir("content-after-render-refused") / "no-widths.pdf",
                    stand_in_pdf({.widths = false, .helvetica = "BT /F1 12 Tf 72 640 Td (Hello ) Tj (World) Tj ET"}));
  const DriverRun run = run_driver({
      request("open", "pdf_open", {{"path", file.string()}}),
      render("render"),
      content("delete", "delete", {{"index", 2}}),
      content("list", "objects", DriverJson::object()),
      content("move", "transform", {{"index", 1}, {"rect", {{"x", 72}, {"y", 200}, {"w", 150}, {"h", 14}}}}),
  });
  EXPECT_EQ(run.error_code("delete"), "CONTENT_EDIT_UNSAFE");
  EXPECT_NE(run.reply("delete")["err"]["message"].get<std::string>().find("object 3 "), std::string::npos)
      << run.reply("delete").dump();
  const DriverJson& list = run.reply("list")["ok"];
  ASSERT_EQ(list.size(), 4u) << list.dump();
  EXPECT_EQ(list[2]["text"], "Hello ");
  // The refusal changed nothing: the next edit is the document's first.
  const DriverJson& moved = run.reply("move");
  ASSERT_TRUE(moved.contains("ok")) << moved.dump();
  EXPECT_EQ(moved["ok"]["revision"], 2);
  EXPECT_EQ(moved["ok"]["undoLabel"], "move_object");
}
