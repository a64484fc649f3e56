// Content edits of one page are written as an update of the document's
// bytes, so that they cost what the page costs: every other object of the
// document (the page's annotations held in an array of their own, the
// structure tree, the other page, the page-tree node the page inherits its
// resources from) reads back exactly as it was, under its own number, on a
// file with a cross-reference table, one whose objects sit in object streams
// behind a cross-reference stream, and one that already holds an update;
// qpdf reads each result without a warning. A saved file holds no trace of
// a deleted text, though the update leaves the old content behind it; and
// the edit is still made, read and written whole, where the bytes must be
// repaired as they are read.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include <qpdf/QPDF.hh>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/engine.h"
#include "support/fixtures.h"
#include "support/image_files.h"
#include "support/pdf_assembler.h"
#include "support/qpdf_inspect.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kContent =
    "/P <</MCID 0>> BDC BT /F1 12 Tf 20 250 Td (Secret) Tj ET EMC\n"
    "/P <</MCID 1>> BDC BT /F1 12 Tf 20 200 Td (Hello world) Tj ET EMC\n"
    "/Artifact BMC q 10 190 100 20 re W n 0 0 1 RG 1 w 20 195 m 100 195 l S Q EMC\n"
    "q 40 0 0 40 150 100 cm /Im1 Do Q\n";

// Page 1 (object 3) draws two marked texts of the structure tree, a clipped
// stroke and an image, with resources and box inherited from the page-tree
// node; its two annotations are held in an array object (7); page 2 draws a
// text of its own.
std::vector<AssembledObject> tagged_objects(int object_stream) {
  return {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> >>", {}, object_stream},
      {2, 0,
       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] "
       "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 12 0 R >> >> >>",
       {}, object_stream},
      {3, 0, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots 7 0 R /StructParents 0 /Tabs /S >>", {}, object_stream},
      {4, 0, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R >>", {}, object_stream},
      {5, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", {}, object_stream},
      {6, 0, "<< >>", kContent},
      {7, 0, "[8 0 R 9 0 R]", {}, object_stream},
      {8, 0,
       "<< /Type /Annot /Subtype /Link /Rect [20 250 80 262] /Border [0 0 0] "
       "/A << /S /URI /URI (https://example.org/a) >> /StructParent 1 /P 3 0 R >>",
       {}, object_stream},
      {9, 0, "<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] /Contents (Note) /P 3 0 R >>", {}, object_stream},
      {11, 0, "<< >>", "BT /F1 12 Tf 20 250 Td (Second page) Tj ET"},
      {12, 0, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
       std::string("\xff\x00\x00\x00\x00\xff", 6)},
      {20, 0, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree 22 0 R /ParentTreeNextKey 2 >>", {}, object_stream},
      {21, 0, "<< /Type /StructElem /S /Document /P 20 0 R /K [23 0 R 24 0 R] >>", {}, object_stream},
      {22, 0, "<< /Nums [0 [23 0 R 24 0 R] 1 25 0 R] >>", {}, object_stream},
      {23, 0, "<< /Type /StructElem /S /P /P 21 0 R /Pg 3 0 R /K 0 >>", {}, object_stream},
      {24, 0, "<< /Type /StructElem /S /P /P 21 0 R /Pg 3 0 R /K [1 25 0 R] >>", {}, object_stream},
      {25, 0, "<< /Type /StructElem /S /Link /P 24 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 8 0 R >> >>", {},
       object_stream},
  };
}

struct Layout {
  std::string name;
  std::string pdf;
};

std::vector<Layout> layouts() {
  const std::string table = assemble_pdf(tagged_objects(0));
  return {
      {"cross-reference table", table},
      {"object streams", assemble_pdf(tagged_objects(30), {.xref_stream = true})},
      {"an update already",
       append_update(table, {{11, 0, "<< >>", "BT /F1 12 Tf 20 250 Td (Page two) Tj ET"}}, {}, {.size = 26})},
  };
}

// Every object of pdf as qpdf reads it, by id: its text, a stream's
// dictionary without its length and its data as stored; of the edited page
// (3) what the edit does not change.
std::map<QPDFObjGen, std::string> object_texts(const std::string& pdf) {
  QPDF qpdf;
  qpdf.setSuppressWarnings(true);
  qpdf.processMemoryFile("pdf", pdf.data(), pdf.size());
  std::map<QPDFObjGen, std::string> texts;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (object.isStream()) {
      QPDFObjectHandle dict = object.getDict().shallowCopy();
      dict.removeKey("/Length");
      auto data = object.getRawStreamData();
      texts[object.getObjGen()] =
          dict.unparse() + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else if (object.getObjGen() == QPDFObjGen(3, 0)) {
      QPDFObjectHandle page = object.shallowCopy();
      page.removeKey("/Contents");
      page.removeKey("/Resources");
      texts[object.getObjGen()] = page.unparse();
    } else if (!object.isNull()) {
      texts[object.getObjGen()] = object.unparseResolved();
    }
  }
  return texts;
}

using Edit = std::function<Result<Json>(Engine&, DocumentId)>;

std::string current_pdf(Engine& engine, DocumentId doc) {
  auto bytes = current_bytes((*get_document(engine, doc))->pdf);
  EXPECT_TRUE(bytes);
  return bytes ? std::string(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()) : "";
}

std::string saved_pdf(Engine& engine, DocumentId doc) {
  auto bytes = document_bytes((*get_document(engine, doc))->pdf);
  EXPECT_TRUE(bytes);
  return bytes ? std::string(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()) : "";
}

}  // namespace

TEST(ContentPageUpdate, EditsOfAPageLeaveEveryOtherObjectOfTheDocumentAsItWas) {
  const fs::path dir = fresh_test_dir("content-page-update");
  const fs::path picture = write_fixture(dir / "square.jpg", encode_test_jpeg(8, 8, 10, 200, 10));
  const std::vector<std::pair<std::string, Edit>> edits = {
      {"add text",
       [](Engine& e, DocumentId d) {
         return add_text(e, d, 0, NewText{.x = 100, .y = 150, .text = "Added", .size = 10, .color = "#000000"});
       }},
      {"whiteout", [](Engine& e, DocumentId d) { return whiteout(e, d, 0, InRect{200, 20, 30, 30}, std::nullopt); }},
      {"add image", [&](Engine& e, DocumentId d) { return add_image(e, d, 0, picture, InRect{200, 60, 20, 20}); }},
      {"move", [](Engine& e, DocumentId d) { return move_object(e, d, 0, 1, InRect{30, 150, 80, 14}); }},
      {"retype",
       [](Engine& e, DocumentId d) {
         return edit_text(e, d, 0, 1, TextChange{.text = "Hello there", .size = std::nullopt, .color = std::nullopt});
       }},
      {"delete", [](Engine& e, DocumentId d) { return delete_object(e, d, 0, 0); }},
      {"replace image", [&](Engine& e, DocumentId d) { return replace_image(e, d, 0, 3, picture); }},
  };
  Engine engine = make_test_engine();
  for (const Layout& layout : layouts()) {
    const std::map<QPDFObjGen, std::string> before = object_texts(layout.pdf);
    for (const auto& [name, edit] : edits) {
      SCOPED_TRACE(layout.name + ", " + name);
      const DocumentId doc = open_test_document(engine, layout.pdf);
      auto edited = edit(engine, doc);
      ASSERT_TRUE(edited) << edited.error().code << ": " << edited.error().message;
      const std::string pdf = current_pdf(engine, doc);
      const std::map<QPDFObjGen, std::string> after = object_texts(pdf);
      for (const auto& [id, text] : before) {
        auto found = after.find(id);
        ASSERT_NE(found, after.end()) << id.unparse(' ') << " is gone";
        EXPECT_EQ(found->second, text) << id.unparse(' ') << " changed";
      }
      const fs::path written = write_fixture(dir / "edited.pdf", pdf);
      const ToolRun check = run_qpdf_tool("--check " + shell_quote(written));
      EXPECT_EQ(check.exit_code, 0) << check.output;
      close_document(engine, doc);
    }
  }
}

TEST(ContentPageUpdate, ADeletedTextLeavesNoTraceInTheSavedFile) {
  Engine engine = make_test_engine();
  for (const Layout& layout : layouts()) {
    SCOPED_TRACE(layout.name);
    const DocumentId doc = open_test_document(engine, layout.pdf);
    auto deleted = delete_object(engine, doc, 0, 0);
    ASSERT_TRUE(deleted) << deleted.error().code << ": " << deleted.error().message;
    // The update leaves the old content behind it, where no reader goes.
    EXPECT_NE(current_pdf(engine, doc).find("(Secret)"), std::string::npos);
    const fs::path saved = write_fixture(fresh_test_dir("content-page-update-saved") / "saved.pdf",
                                         saved_pdf(engine, doc));
    const std::string expanded =
        run_qpdf_tool("--qdf --object-streams=disable " + shell_quote(saved) + " -").output;
    EXPECT_EQ(expanded.find("Secret"), std::string::npos);
    EXPECT_NE(expanded.find("Hello world"), std::string::npos);
    close_document(engine, doc);
  }
}

TEST(ContentPageUpdate, BytesRepairedAsTheyAreReadAreEditedWhole) {
  // The cross-reference table points 5 bytes early for every object: both
  // readers rebuild it, and the edit is made on PDFium's save of the open
  // document, as every object-level edit is.
  std::string pdf = assemble_pdf(tagged_objects(0));
  const size_t xref = pdf.rfind("xref");
  for (size_t at = pdf.find(" 00000 n", xref); at != std::string::npos; at = pdf.find(" 00000 n", at + 1)) {
    const long offset = std::stol(pdf.substr(at - 10, 10));
    char field[11];
    std::snprintf(field, sizeof field, "%010ld", offset > 5 ? offset - 5 : offset);
    pdf.replace(at - 10, 10, field);
  }
  Engine engine = make_test_engine();
  const DocumentId doc = open_test_document(engine, pdf);
  auto moved = move_object(engine, doc, 0, 1, InRect{30, 150, 80, 14});
  ASSERT_TRUE(moved) << moved.error().code << ": " << moved.error().message;
  const fs::path written = write_fixture(fresh_test_dir("content-page-update-repaired") / "moved.pdf",
                                         current_pdf(engine, doc));
  const ToolRun check = run_qpdf_tool("--check " + shell_quote(written));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(inspect_pages(written).size(), 2u);
}
