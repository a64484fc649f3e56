/*
 * Cuts a page's characters into words, each with its text, hash and bounding rectangle, and
 * derives the hash lists and joined texts from them. Characters pass through the cutter in page
 * order; it gathers one word at a time and emits it at a separator, at a jump to another line or
 * turn, or at the end.
 */
#include "pdf/compare/diff/page_words.h"

#include <algorithm>

#include "lib/unicode_text.h"
#include "pdf/compare/diff/word_hash.h"
#include "pdf/text/text_find.h"

namespace {

bool ends_word(char32_t c) { return is_white_space(c) || c == 0xFFFE || c == 0x0002; }

bool has_area(const Rect& r) { return r.w > 0 && r.h > 0; }

// Whether the character sits too far across the baseline from the current
// word to belong to it, both taken upright in the character's baseline frame.
bool jumps_line(const Rect& word_view, const Rect& box_view, BaselineTurn turn) {
  const Rect word = upright_box(word_view, turn);
  const Rect box = upright_box(box_view, turn);
  const float overlap = std::min(word.y + word.h, box.y + box.h) - std::max(word.y, box.y);
  // Measured against the smaller height, so a small raised character inside a tall word still
  // counts as fully overlapping. A word from 10 to 22 and a box from 20 to 30 overlap by 2 of 10,
  // which is 0.2 and starts a new word.
  const float ratio = overlap / std::min(word.h, box.h);
  return std::max(0.0f, ratio) < 0.3f;
}

class WordCutter {
 public:
  explicit WordCutter(PageWords& words) : words_(words) {}

  void add(char32_t c, const Rect& box, BaselineTurn turn) {
    if (ends_word(c)) {
      flush();
      return;
    }
    // Characters without an area say nothing about position, so they join the current word and
    // leave its turn unchanged.
    if (!text_.empty() && has_area(box) && has_area(rect_) && (turn != turn_ || jumps_line(rect_, box, turn))) {
      flush();
    }
    append_utf8(text_, c);
    rect_ = union_rect(rect_, box);
    if (has_area(box)) turn_ = turn;
  }

  void flush() {
    if (!text_.empty()) {
      const uint64_t hash = word_hash(text_);
      words_.push_back(PageWord{std::move(text_), hash, rect_});
      // A moved-from string has unspecified content, so it is cleared before the next word begins.
      text_.clear();
    }
    rect_ = Rect{};
  }

 private:
  PageWords& words_;
  std::string text_;
  Rect rect_;
  // The baseline turn of the word's last character with a box.
  BaselineTurn turn_ = 0;
};

}  // namespace

PageWords page_words(const PageText& text) {
  PageWords words;
  WordCutter cutter(words);
  const size_t count = std::min(text.chars.size(), text.boxes.size());
  for (size_t i = 0; i < count; ++i) cutter.add(text.chars[i], text.boxes[i], text.turn(i));
  // The last word usually has no separator after it and would be lost without this call.
  cutter.flush();
  return words;
}

// Sorted because page_similarity walks the lists in step; repeated words keep their repeated
// hashes.
std::vector<uint64_t> word_hashes(const PageWords& words) {
  std::vector<uint64_t> hashes;
  hashes.reserve(words.size());
  for (const PageWord& word : words) hashes.push_back(word.hash);
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

std::string join_word_texts(const std::vector<const PageWord*>& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i]->text;
  }
  return joined;
}

std::string join_word_texts(const PageWords& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i].text;
  }
  return joined;
}
