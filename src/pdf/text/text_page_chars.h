#pragma once
// Characters of a PDFium text page. PDFium hands out a page's text as UTF-16
// code units, one index each: a character beyond U+FFFF (a mathematical
// italic letter, an emoji, a CJK extension B ideograph) takes two indices,
// its high and then its low surrogate, both with the character's box. Every
// reader of page text or of an object's text reads such a pair as the one
// character it is.

#include <optional>

#include "pdf/engine/pdfium_api.h"

struct TextPageChar {
  // A Unicode scalar value; a lone surrogate or a value above U+10FFFF
  // reads as U+FFFD.
  char32_t ch = 0;
  // How many of PDFium's indices the character takes: 2 for a surrogate
  // pair, else 1.
  int units = 1;
};

// The character that begins with the code unit first, next being the unit
// after it (none at the end of the page).
TextPageChar char_from_units(unsigned int first, std::optional<unsigned int> next);

// The character at index of a text page of count indices. Its box, font and
// other properties are those of index, the pair's first unit.
TextPageChar text_page_char(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, int count);
