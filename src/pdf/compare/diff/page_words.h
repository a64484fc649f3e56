#pragma once
// The words of a page for the comparison: page-text characters cut at white
// space and at vertical jumps, each word with the union of its characters'
// boxes and its hash.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/rect.h"
#include "pdf/text/page_text.h"

struct PageWord {
  std::string text;  // UTF-8, never empty
  uint64_t hash = 0;  // word_hash(text)
  Rect rect;          // view space of the page
};

using PageWords = std::vector<PageWord>;

// The words in page-text order. A white-space character, U+FFFE or U+0002
// ends a word and is dropped; a character whose box overlaps the current
// word's box across its baseline (vertically for upright text) by less than
// 0.3 of the smaller height, or whose baseline runs another way than the
// word's, starts a new word.
PageWords page_words(const PageText& text);

// The hashes of the words, ascending, duplicates kept.
std::vector<uint64_t> word_hashes(const PageWords& words);

// The texts of the words joined with one blank.
std::string join_word_texts(const std::vector<const PageWord*>& words);
std::string join_word_texts(const PageWords& words);
