// A text is retyped and restyled in its own font when the page already
// shows every character of the new text in that font, as typesetters and
// office programs write pages: words that stand apart by gaps alone (no
// space character), and a bullet whose read text ends in a blank the text
// page adds. The object keeps its font and reads back as asked.

#include <gtest/gtest.h>

#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"
#include "pdf/document/documents.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

// Helvetica (not embedded) with codes of its own, so that only the page's
// texts tell which code shows which character: 1 draws a bullet that reads
// as a private-use character no installed font has, as office programs
// write their list bullets.
std::string own_font_pdf() {
  const std::string content =
      "BT /F2 10 Tf 72 700 Td [(Sparse)-333(linear)-333(systems)]TJ 0 -12 Td [(appear)-333(in)-333(practice)]TJ ET\n"
      "BT /F2 11 Tf 90 600 Td <01> Tj ET BT /F2 11 Tf 108 600 Td (Budget approved) Tj ET\n";
  const std::string to_unicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Bullet def "
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <01> <F0B7> endbfchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  return pdf_from_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F2 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [1 /bullet] >> /ToUnicode 6 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Length " + std::to_string(to_unicode.size()) + " >>\nstream\n" + to_unicode + "\nendstream",
  });
}

}  // namespace

TEST(ContentOwnFont, TextIsRetypedAndRestyledInItsOwnFont) {
  struct Case {
    std::string name;
    std::string listed;  // the text as listed before the edit, white space aside
    TextChange change;
    std::string reads;  // the edited object's text after, white space aside
  };
  const std::vector<Case> cases = {
      {"words apart by gaps, retyped", "Sparselinearsystems",
       {.text = "linear systems appear", .size = std::nullopt, .color = std::nullopt}, "linearsystemsappear"},
      {"words apart by gaps, restyled", "appearinpractice",
       {.text = "appear in practice", .size = 14, .color = "#c00000"}, "appearinpractice"},
      {"a bullet read with a blank after it, restyled", "\uf0b7",
       {.text = "\uf0b7 ", .size = std::nullopt, .color = "#0050c0"}, "\uf0b7"},
  };
  auto visible = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c != ' ') out += c;
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentId doc = open_test_document(own_font_pdf());
    auto before = on_test_engine([doc](Engine& engine) { return list_content_objects(engine, doc, 0); });
    ASSERT_TRUE(before);
    std::optional<Json> target;
    for (const Json& entry : *before) {
      if (visible(entry["text"].get<std::string>()) == c.listed) target = entry;
    }
    ASSERT_TRUE(target) << before->dump();
    const uint32_t index = (*target)["index"].get<uint32_t>();

    auto done = on_test_engine([&](Engine& engine) { return edit_text(engine, doc, 0, index, c.change); });
    ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
    EXPECT_EQ((*done)["method"], "inPlace");
    auto after = on_test_engine([doc](Engine& engine) { return list_content_objects(engine, doc, 0); });
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), before->size());
    const Json& edited = (*after)[index];
    EXPECT_EQ(visible(edited["text"].get<std::string>()), c.reads);
    EXPECT_EQ(edited["fontName"], (*target)["fontName"]);
    if (c.change.color) EXPECT_EQ(edited["color"], *c.change.color);
    if (c.change.size) EXPECT_NEAR(edited["fontSize"].get<float>(), *c.change.size, 0.01);
    on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  }
}
