// Text written by the content edits: a line that mixes scripts, added or
// retyped, is drawn in full (each run in a font that has its characters,
// visible where the run stands, read back by poppler), and a text of many
// lines embeds each of its fonts once.

#include <gtest/gtest.h>

#include <sstream>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "support/fixtures.h"
#include "support/page_snapshot.h"
#include "support/test_engine.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

// Whether the page image has clearly dark pixels inside the view rectangle.
bool has_ink(const PageImage& image, const Rect& r) {
  for (uint32_t y = static_cast<uint32_t>(std::max(0.0f, r.y)); y < std::min<float>(image.height, r.y + r.h); ++y) {
    for (uint32_t x = static_cast<uint32_t>(std::max(0.0f, r.x)); x < std::min<float>(image.width, r.x + r.w); ++x) {
      const size_t at = (size_t{y} * image.width + x) * 4;
      if (image.pixels[at] < 100 && image.pixels[at + 1] < 100 && image.pixels[at + 2] < 100) return true;
    }
  }
  return false;
}

std::string without_white_space(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f') out += c;
  }
  return out;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

// Japanese (kanji in one font, kana in another), Korean and Greek on one
// line: the Korean font draws two runs of it, apart.
TEST(ContentAddedText, EveryScriptOfAMixedLineIsDrawnAndReadsBack) {
  const std::string mixed =
      "\u5be9\u67fb\u6e08\u307f \uac80\ud1a0\ub428 \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
  struct Case {
    std::string name;
    std::function<Result<Json>(Engine&, DocumentId)> run;
  };
  const std::vector<Case> cases = {
      {"added", [&](Engine& e, DocumentId d) {
         return add_text(e, d, 0, NewText{.x = 72, .y = 100, .text = mixed, .size = 24, .color = "#000000"});
       }},
      {"retyped", [&](Engine& e, DocumentId d) {
         return edit_text(e, d, 0, 0, TextChange{.text = mixed, .size = 24, .color = std::nullopt});
       }},
  };
  const fs::path dir = fresh_test_dir("content-added-text");
  FixturePage page;
  page.text = "Title";  // one text object, 24 pt Helvetica
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocumentId doc = open_test_document(make_pdf({page}));
    auto done = on_test_engine([&](Engine& engine) { return c.run(engine, doc); });
    ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
    auto now = snapshot_page(doc, 0);
    ASSERT_TRUE(now);

    // Every new object reads a part of the line and shows ink where it stands.
    std::string read;
    for (const Json& entry : now->objects) {
      if (entry["kind"] != "text" || entry["text"] == "Title") continue;
      read += entry["text"].get<std::string>();
      EXPECT_TRUE(has_ink(now->image, listed_rect(entry))) << entry.dump();
    }
    EXPECT_EQ(without_white_space(read), without_white_space(mixed));

    const fs::path file = write_fixture(dir / (c.name + ".pdf"), now->bytes);
    const std::string poppler = run_tool("pdftotext -enc UTF-8 " + shell_quote(file) + " -").output;
    EXPECT_NE(poppler.find(mixed), std::string::npos) << poppler;
    on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  }
}

// 300 lines of Latin, Korean and Thai, three runs each: three fonts are
// embedded, once each, and every line reads back.
TEST(ContentAddedText, ManyLinesEmbedEachFontOnce) {
  std::string text;
  for (int line = 1; line <= 300; ++line) text += "Line " + std::to_string(line) + " \uc904 \u0e04\u0e23\u0e31\u0e1a\n";
  FixturePage tall;
  tall.height = 1200;
  const DocumentId doc = open_test_document(make_pdf({tall}));
  auto done = on_test_engine([&](Engine& engine) {
    return add_text(engine, doc, 0, NewText{.x = 36, .y = 20, .text = text, .size = 3, .color = "#000000"});
  });
  ASSERT_TRUE(done) << done.error().code << ": " << done.error().message;
  auto now = snapshot_page(doc, 0);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->objects.size(), 900u);

  const fs::path file = write_fixture(fresh_test_dir("content-many-lines") / "lines.pdf", now->bytes);
  const std::string fonts = run_tool("pdffonts " + shell_quote(file)).output;
  EXPECT_EQ(count_of(fonts, "CID TrueType"), 3u) << fonts;
  const std::string poppler = run_tool("pdftotext -enc UTF-8 " + shell_quote(file) + " -").output;
  EXPECT_EQ(count_of(poppler, "\uc904 \u0e04\u0e23\u0e31\u0e1a"), 300u);
  EXPECT_NE(poppler.find("Line 300"), std::string::npos);
}
