#pragma once
// PDF files whose text is set the way a writer that shapes text sets it:
// glyphs of an embedded font (DejaVu Sans, subset, Type0/Identity-H) drawn
// left to right, one text object per line, with a ToUnicode map that gives
// each glyph the text it stands for. A ligature glyph (U+FB03 "ffi") then
// reads as its letters, and a right-to-left line drawn in visual order
// reads back through PDFium in logical order, as in documents from word
// processors.

#include <map>
#include <string>
#include <vector>

struct ShapedPage {
  // Each line's glyphs in drawing order (left to right), named by the
  // characters the font's character map gives them for. Lines start 72
  // points from the left, the first 100 points under the top, one every
  // 1.5 x font_size points.
  std::vector<std::u32string> lines;
  // Lines end 72 points from the right instead (right-to-left text).
  bool align_right = false;
  int rotate = 0;
  // With a rotate of 90 or 270: the content is laid out on the page as
  // displayed (792 x 612) and turned back a quarter, so that it stands
  // upright when displayed: a landscape page as typesetters make them.
  bool landscape = false;
  // The page draws its text through a form XObject instead of its own
  // content, as some imposition and stamping tools leave pages.
  bool in_form_xobject = false;
  float font_size = 14;
};

// Letter pages. reads gives the text of the glyphs that stand for other
// characters than their own (a ligature's letters, an Arabic letter's base
// form); every other glyph reads as its own character.
std::string make_shaped_text_pdf(const std::vector<ShapedPage>& pages,
                                 const std::map<char32_t, std::u32string>& reads = {});
