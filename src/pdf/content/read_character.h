#pragma once
// One character as a reader (PDFium's text page) takes it from a text
// object, in reading order.

struct ReadCharacter {
  char32_t c = 0;  // 0 for a code the reader finds no character for
  // A blank the reader put in for a gap between glyphs, not drawn by a code.
  bool generated = false;
  // Where its glyph starts on the page; the characters of one code (a
  // ligature's letters) share it.
  float x = 0;
  float y = 0;
};
