#pragma once
// Page characters as a reader sees them. PDFium gives a hyphen that breaks a
// word at the end of a line as the marker U+0002 (older builds U+FFFE)
// instead of the hyphen drawn on the page, and passes other control
// characters of a font's mapping through unchanged. Copied text, search
// results and plain text show the marker as the hyphen and never hold
// control characters; the page text itself keeps PDFium's values so that
// character indices and the word rules built on the marker stay as they are.

#include <string>
#include <string_view>

// True for PDFium's mark of a hyphen at the end of a line.
bool is_line_end_hyphen(char32_t c);

// True when a hyphen that ends a line between before (the character ahead
// of it) and after (the first of the next line) only breaks a word, which
// then reads whole without it: a lower-case letter follows (com- and pile
// give compile), or the word is in capitals (COPY- and RIGHT give
// COPYRIGHT). A hyphen of the word itself (Just-in- and Time) is kept.
bool hyphen_only_breaks_word(char32_t before, char32_t after);

// The hyphen for the line-end marker, a space for every other control
// character (Unicode category Cc, tab included); c itself otherwise.
char32_t shown_char(char32_t c);

// shown_char applied to every character.
std::u32string shown_text(std::u32string_view chars);
