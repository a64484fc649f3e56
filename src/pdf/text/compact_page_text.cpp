/*
 * Packs a page's characters and boxes into flat buffers and unpacks them bit for bit. from() picks
 * one character width for the whole page and writes the boxes as a stream of tagged records;
 * expand_into() replays that stream front to back, carrying the y and h of the last full box.
 * Records have no index, so both sides must agree on tags, field order and which box sets the
 * line.
 */
#include "pdf/text/compact_page_text.h"

#include <algorithm>
#include <cstring>

namespace {

enum BoxTag : uint8_t { kZeroBox = 0, kSameLine = 1, kFullBox = 2 };

void put_float(std::vector<uint8_t>& out, float value) {
  uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

float take_float(const uint8_t*& at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

// Compares bits, not values: == takes -0.0 for 0.0, which would lose the sign on expansion, and
// finds NaN unequal to itself.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool is_zero_box(const Rect& r) {
  static constexpr Rect zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

}  // namespace

CompactPageText CompactPageText::from(const PageText& text) {
  CompactPageText compact;
  compact.count_ = text.chars.size();
  const bool narrow = std::all_of(text.chars.begin(), text.chars.end(), [](char32_t c) { return c < 0x10000; });
  if (narrow) {
    compact.narrow_chars_.assign(text.chars.begin(), text.chars.end());
  } else {
    compact.wide_chars_ = text.chars;
  }

  std::vector<uint8_t>& out = compact.boxes_;
  out.reserve(text.boxes.size() * 9);
  const Rect* line = nullptr;  // the last box written with its y and h
  for (const Rect& box : text.boxes) {
    // A zero box leaves line alone, so (10, 50, 5, 12), a zero box and (20, 50, 5, 12) take 17 + 1
    // + 9 bytes.
    if (is_zero_box(box)) {
      out.push_back(kZeroBox);
    } else if (line && same_bits(box.y, line->y) && same_bits(box.h, line->h)) {
      out.push_back(kSameLine);
      put_float(out, box.x);
      put_float(out, box.w);
    } else {
      out.push_back(kFullBox);
      put_float(out, box.x);
      put_float(out, box.y);
      put_float(out, box.w);
      put_float(out, box.h);
      line = &box;
    }
  }
  out.shrink_to_fit();
  compact.turns_ = text.turns;
  return compact;
}

PageText CompactPageText::expand() const {
  PageText text;
  expand_into(text);
  return text;
}

void CompactPageText::expand_into(PageText& text) const {
  if (wide_chars_.empty()) {
    text.chars.assign(narrow_chars_.begin(), narrow_chars_.end());
  } else {
    text.chars = wide_chars_;
  }
  text.boxes.resize(count_);
  text.turns = turns_;
  const uint8_t* at = boxes_.data();
  float line_y = 0, line_h = 0;
  // The stream stores no length: the count_ boxes set by resize, one record for each, are what
  // ends the reading.
  for (Rect& box : text.boxes) {
    switch (*at++) {
      case kZeroBox:
        box = Rect{};
        break;
      case kSameLine:
        box.x = take_float(at);
        box.w = take_float(at);
        box.y = line_y;
        box.h = line_h;
        break;
      default:
        box.x = take_float(at);
        box.y = line_y = take_float(at);
        box.w = take_float(at);
        box.h = line_h = take_float(at);
        break;
    }
  }
}

size_t CompactPageText::memory_bytes() const {
  return sizeof(CompactPageText) + narrow_chars_.capacity() * sizeof(char16_t) +
         wide_chars_.capacity() * sizeof(char32_t) + boxes_.capacity() +
         turns_.capacity() * sizeof(BaselineTurn);
}
