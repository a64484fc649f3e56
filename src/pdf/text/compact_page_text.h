#pragma once
// A page text as a document's search store keeps it: the same characters
// and boxes, bit for bit, in about half the memory of PageText (20 bytes a
// character), so that the store holds the text of documents of several
// million characters and a repeated search reads no page again.
//
// Characters take two bytes when every one of the page lies in the Basic
// Multilingual Plane, else four. A box takes one tag byte, plus its x and w
// when its y and h equal those of the last box written before it (the usual
// case along a line of text), plus all four sides otherwise; an all-zero box
// takes the tag alone. The baseline turns of a turned page's characters are
// kept as they are, one byte each (most pages have none).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/text/page_text.h"

class CompactPageText {
 public:
  static CompactPageText from(const PageText& text);

  // The page text as it was given to from().
  PageText expand() const;
  // The same into text, reusing its buffers (what a search of many pages
  // does, sparing an allocation and fresh memory per page).
  void expand_into(PageText& text) const;

  size_t memory_bytes() const;

 private:
  size_t count_ = 0;
  std::u16string narrow_chars_;  // used when every character is below U+10000
  std::u32string wide_chars_;    // used otherwise
  std::vector<uint8_t> boxes_;
  std::vector<BaselineTurn> turns_;
};
