/*
 * Supports tests that retype text on a page, from building the page to judging the result.
 * simple_font_pdf and embedded_font_pdf make the input, and edit_listed opens it, finds the text
 * object by its listed text, edits it and takes a snapshot on either side. The remaining helpers
 * write the PDF to a file in this process's folder and ask pdftotext, pdffonts or qpdf about it,
 * or search the words and objects found.
 */
#include "support/retype_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "lib/unicode_text.h"
#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "pdf/fonts/loaded_font.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/rewrite/object_document.h"
#include "support/fixtures.h"
#include "support/object_documents.h"
#include "support/test_engine.h"
#include "support/tools.h"

namespace fs = std::filesystem;

// A Letter page showing content with the fonts (resource entries such as
// "/F1 5 0 R") of the further objects (numbered from 5).
std::string simple_font_pdf(const std::string& fonts, const std::string& content,
                            const std::vector<std::string>& objects) {
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fonts +
          " >> >> /Contents 4 0 R >>",
      stream_object("", content),
  };
  all.insert(all.end(), objects.begin(), objects.end());
  return pdf_from_objects(all);
}


// A Letter page with the fonts as /F1, /F2 ... and content in which each
// "{N:text}" is the glyph string of text in font N (from 1).
std::string embedded_font_pdf(const std::vector<EmbeddedFont>& fonts, const std::string& content) {
  // Starts from a page with an empty /Font dictionary and empty content; both are filled in below.
  auto objects = load_for_rewrite(shared_bytes(simple_font_pdf("", "")), std::nullopt);
  EXPECT_TRUE(objects);
  QPDF& qpdf = objects->qpdf();
  QPDFObjectHandle page = qpdf.getAllPages().at(0);
  QPDFObjectHandle font_resources = page.getKey("/Resources").getKey("/Font");
  // Kept until the end, because the placeholders in content are encoded with these fonts after all
  // of them have been embedded.
  std::vector<SharedFont> loaded;
  for (size_t i = 0; i < fonts.size(); ++i) {
    loaded.push_back(load_font_file(fonts[i].path, 0));
    EXPECT_TRUE(loaded.back()) << fonts[i].path;
    const std::u32string characters = decode_utf8(fonts[i].characters);
    auto id = embed_type0_font(*objects, *loaded.back(), CharacterSet(characters.begin(), characters.end()));
    EXPECT_TRUE(id);
    QPDFObjectHandle type0 = qpdf.getObject(static_cast<int>(id->number), id->generation);
    if (!fonts[i].base_name.empty()) {
      // Skips the slash and keeps seven characters, the six-letter subset tag and its plus sign,
      // so the new name still reads as a subset: "/ABCDEF+Old" becomes "/ABCDEF+New" for the base
      // name New.
      const std::string tag = type0.getKey("/BaseFont").getName().substr(1, 7);
      const auto name = QPDFObjectHandle::newName("/" + tag + fonts[i].base_name);
      QPDFObjectHandle descendant = type0.getKey("/DescendantFonts").getArrayItem(0);
      // The Type 0 font, its descendant and the font descriptor all carry the name, so it is
      // changed in all three.
      type0.replaceKey("/BaseFont", name);
      descendant.replaceKey("/BaseFont", name);
      descendant.getKey("/FontDescriptor").replaceKey("/FontName", name);
    }
    if (fonts[i].vertical) type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-V"));
    if (fonts[i].width_scale != 1) {
      QPDFObjectHandle widths = type0.getKey("/DescendantFonts").getArrayItem(0).getKey("/W");
      for (QPDFObjectHandle item : widths.aitems()) {
        // /W alternates first codes with arrays of widths, and only the arrays are scaled: with
        // 0.5, [3 [500 600]] becomes [3 [250 300]]. The handle refers to the document's own array,
        // so setting an item changes the font.
        if (!item.isArray()) continue;
        for (int k = 0; k < item.getArrayNItems(); ++k) {
          item.setArrayItem(k, QPDFObjectHandle::newReal(item.getArrayItem(k).getNumericValue() * fonts[i].width_scale, 1));
        }
      }
    }
    font_resources.replaceKey("/F" + std::to_string(i + 1), type0);
  }
  std::string filled;
  // The text runs up to the first closing brace, so it cannot contain one itself.
  const std::regex placeholder(R"(\{(\d+):([^}]*)\})");
  auto at = content.cbegin();
  for (std::sregex_iterator it(content.begin(), content.end(), placeholder), end; it != end; ++it) {
    filled.append(at, content.cbegin() + it->position());
    // Fonts count from 1 in content and from 0 in loaded. A number without a font, 0 included,
    // throws from at().
    filled += glyph_hex_string(*loaded.at(std::stoul((*it)[1]) - 1), (*it)[2].str());
    at = content.cbegin() + it->position() + it->length();
  }
  filled.append(at, content.cend());
  // Replaces the empty content stream of the starting page, now that the glyph strings are known.
  page.replaceKey("/Contents", qpdf.newStream(filled));
  auto saved = save_after_rewrite(*objects);
  EXPECT_TRUE(saved);
  return bytes_text(*saved);
}

namespace {

// A folder of this test process's own (tests run side by side).
fs::path test_dir() {
  // Being static, the folder is set up once per process and shared by the helpers below, each of
  // which writes under a file name of its own.
  static const fs::path dir = fresh_test_dir("content_retype_" + std::to_string(::getpid()));
  return dir;
}

}  // namespace


std::vector<WordBox> word_boxes(const std::string& pdf) {
  const fs::path file = write_fixture(test_dir() / "page.pdf", pdf);
  const std::string xml = run_tool("pdftotext -bbox " + shell_quote(file) + " -").output;
  std::vector<WordBox> words;
  // The word is taken as it stands in the XML, so an ampersand in the page's text comes out as
  // "&amp;".
  const std::regex word(R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it) {
    // The word is the last group in the pattern but the first field of the box; the four
    // coordinates follow in the order matched.
    words.push_back({(*it)[5].str(), std::stof((*it)[1].str()), std::stof((*it)[2].str()), std::stof((*it)[3].str()),
                     std::stof((*it)[4].str())});
  }
  return words;
}

// The lines pdffonts gives for the fonts of pdf.
std::vector<std::string> fonts_of(const std::string& pdf) {
  const fs::path file = write_fixture(test_dir() / "fonts.pdf", pdf);
  std::istringstream in(run_tool("pdffonts " + shell_quote(file)).output);
  std::vector<std::string> lines;
  int header = 0;
  for (std::string line; std::getline(in, line);) {
    // The first two lines are the column headings and the rule under them.
    if (header++ >= 2) lines.push_back(line);
  }
  return lines;
}

size_t fonts_named(const std::vector<std::string>& fonts, const std::string& name) {
  // Looks for the name anywhere in the line, so a subset tag in front of it does not matter.
  return std::ranges::count_if(fonts, [&](const std::string& line) { return line.find(name) != std::string::npos; });
}

std::string page_text(const std::string& pdf) {
  const fs::path file = write_fixture(test_dir() / "text.pdf", pdf);
  // White space is collapsed, so a test need not know where pdftotext breaks lines.
  return collapse_white_space(run_tool("pdftotext -q " + shell_quote(file) + " -").output);
}

ToolOutput qpdf_check(const std::string& pdf) {
  return run_tool("qpdf --check " + shell_quote(write_fixture(test_dir() / "checked.pdf", pdf)));
}

const Json* listed_at(const Json& objects, uint32_t index) {
  for (const Json& entry : objects) {
    // Compares the entry's own index and not its place in the array. The pointer leads into
    // objects, which the caller has to keep alive while using it.
    if (entry["index"] == index) return &entry;
  }
  return nullptr;
}

// The words of before whose text is in kept, each with its box before and
// after the edit (the n-th occurrence matched with the n-th).
void expect_words_kept(const std::vector<WordBox>& before, const std::vector<WordBox>& after,
                       const std::vector<std::string>& kept, float tolerance) {
  for (const std::string& text : kept) {
    std::vector<const WordBox*> was, is;
    for (const WordBox& w : before) {
      if (w.word == text) was.push_back(&w);
    }
    for (const WordBox& w : after) {
      if (w.word == text) is.push_back(&w);
    }
    // A differing count ends the function here, leaving later words unchecked; past this line both
    // lists have an entry for every k.
    ASSERT_EQ(was.size(), is.size()) << text;
    for (size_t k = 0; k < was.size(); ++k) {
      // Left, right and y0 are compared; y1 is not.
      EXPECT_NEAR(was[k]->x0, is[k]->x0, tolerance) << text;
      EXPECT_NEAR(was[k]->x1, is[k]->x1, tolerance) << text;
      EXPECT_NEAR(was[k]->y0, is[k]->y0, tolerance) << text;
    }
  }
}

const WordBox* find_word(const std::vector<WordBox>& words, const std::string& text) {
  for (const WordBox& w : words) {
    // Gives the first occurrence when a word appears more than once. The pointer stays valid only
    // as long as words is unchanged.
    if (w.word == text) return &w;
  }
  return nullptr;
}

// The listed text object whose text, white space aside, is listed.
std::optional<Json> listed_object(const Json& objects, const std::string& listed) {
  auto visible = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      // Only the space character is dropped, and from both sides of the comparison, so "He llo"
      // matches "Hello". Tabs and line breaks still count.
      if (c != ' ') out += c;
    }
    return out;
  };
  for (const Json& entry : objects) {
    // The first match wins and is returned as a copy, so it does not depend on objects staying
    // alive.
    if (entry["kind"] == "text" && visible(entry["text"].get<std::string>()) == visible(listed)) return entry;
  }
  return std::nullopt;
}


// Opens pdf, edits the text object listed as listed with change, and gives
// the page before and after (the document is closed again).
Result<Edited> edit_listed(const std::string& pdf, const std::string& listed, const TextChange& change) {
  const DocumentId doc = open_test_document(pdf);
  Edited edited;
  auto before = snapshot_page(doc, 0);
  EXPECT_TRUE(before);
  edited.before = *before;
  auto target = listed_object(before->objects, listed);
  EXPECT_TRUE(target) << before->objects.dump();
  if (!target) return fail(command_error("NOT_LISTED"));
  // The index comes from the snapshot taken just before, with no edit in between, so it still
  // names the same object when edit_text runs.
  const uint32_t index = (*target)["index"].get<uint32_t>();
  auto done = on_test_engine([&](Engine& engine) { return edit_text(engine, doc, 0, index, change); });
  // The answer and the second snapshot are filled in only when the edit succeeded.
  if (done) {
    edited.answer = *done;
    auto after = snapshot_page(doc, 0);
    EXPECT_TRUE(after);
    edited.after = *after;
  }
  // Closes the document before the edit's error is passed on, so a refused edit does not leave it
  // open.
  on_test_engine([doc](Engine& engine) -> Result<bool> { return close_document(engine, doc); });
  if (!done) return fail(std::move(done.error()));
  return edited;
}

// Leaves size and colour unset, so the change names nothing but the new text.
TextChange retyped(std::string text) { return TextChange{.text = std::move(text), .size = std::nullopt, .color = std::nullopt}; }
