#pragma once
// Pages for the retype tests and what they read of them: pages in a simple
// font or in system fonts embedded as subsets, edits of a listed text on
// the test engine, and the word boxes, fonts and text pdftotext and pdffonts
// give for the saved bytes (each run in a folder of this test process).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/content/content_inputs.h"
#include "support/page_snapshot.h"
#include "support/redaction_fixtures.h"  // stream_object
#include "support/tools.h"

inline const std::string kHelvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Letter page showing content with the fonts (resource entries such as
// "/F1 5 0 R") of the further objects (numbered from 5).
std::string simple_font_pdf(const std::string& fonts, const std::string& content,
                            const std::vector<std::string>& objects = {});

// A system font embedded as a subset (Type0, Identity-H) holding only the
// characters given.
struct EmbeddedFont {
  std::string path;
  std::string characters;  // UTF-8
  // Replaces the PostScript name after the subset tag when given.
  std::string base_name;
  bool vertical = false;  // Identity-V
  // Scales the widths the font gives its glyphs: below 1, a narrower font.
  float width_scale = 1;
};

// A Letter page with the fonts as /F1, /F2 ... and content in which each
// "{N:text}" is the glyph string of text in font N (from 1).
std::string embedded_font_pdf(const std::vector<EmbeddedFont>& fonts, const std::string& content);

struct WordBox {
  std::string word;
  float x0, y0, x1, y1;
};

// The words pdftotext -bbox reads from the first page of pdf.
std::vector<WordBox> word_boxes(const std::string& pdf);

// The lines pdffonts gives for the fonts of pdf.
std::vector<std::string> fonts_of(const std::string& pdf);

// How many of those lines name name.
size_t fonts_named(const std::vector<std::string>& fonts, const std::string& name);

// The text pdftotext reads, its white space collapsed.
std::string page_text(const std::string& pdf);

// What qpdf --check says of pdf.
ToolOutput qpdf_check(const std::string& pdf);

// The listed object with this index.
const Json* listed_at(const Json& objects, uint32_t index);

// The words of before whose text is in kept, each with its box before and
// after the edit (the n-th occurrence matched with the n-th).
void expect_words_kept(const std::vector<WordBox>& before, const std::vector<WordBox>& after,
                       const std::vector<std::string>& kept, float tolerance = 0.5f);

const WordBox* find_word(const std::vector<WordBox>& words, const std::string& text);

// The listed text object whose text, white space aside, is listed.
std::optional<Json> listed_object(const Json& objects, const std::string& listed);

struct Edited {
  Json answer;
  PageSnapshot before, after;
};

// Opens pdf, edits the text object listed as listed with change, and gives
// the page before and after (the document is closed again).
Result<Edited> edit_listed(const std::string& pdf, const std::string& listed, const TextChange& change);

TextChange retyped(std::string text);
