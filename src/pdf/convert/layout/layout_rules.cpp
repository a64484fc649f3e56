/*
 * Finds the body text size by a count of characters per size over all pages, then ranks a block by
 * how far its size exceeds it.
 */
#include "pdf/convert/layout/layout_rules.h"

#include <algorithm>
#include <cstdint>

#include "lib/unicode_text.h"

float body_font_size(const std::vector<PageLayout>& pages) {
  struct Entry {
    float size;
    uint64_t count;
  };
  std::vector<Entry> histogram;
  for (const PageLayout& page : pages) {
    for (const LayoutItem& item : page.items) {
      const auto* block = std::get_if<TextBlock>(&item);
      if (!block) continue;
      for (const TextSpan& span : block->spans) {
        const std::u32string chars = decode_utf8(span.text);
        const auto count = static_cast<uint64_t>(std::ranges::count_if(chars, [](char32_t c) { return !is_white_space(c); }));
        // Exact comparison of floats works because span sizes are rounded to half points.
        auto entry = std::ranges::find_if(histogram, [&](const Entry& e) { return e.size == span.size; });
        if (entry == histogram.end()) histogram.push_back({span.size, count});
        else entry->count += count;
      }
    }
  }
  const Entry* best = nullptr;
  for (const Entry& entry : histogram) {
    // Entries stand in order of first appearance, so with 500 characters each at 10 and then 12,
    // >= picks 12.
    if (!best || entry.count >= best->count) best = &entry;
  }
  // The negated test also sends a NaN size to the fallback.
  if (!best || !(best->size > 0)) return 11.0f;
  return best->size;
}

std::optional<int> heading_level(const TextBlock& block, float body_size) {
  size_t characters = 0;
  for (const TextSpan& span : block.spans) characters += decode_utf8(span.text).size();
  if (characters < 1 || characters > 200 || block.line_count > 3) return std::nullopt;
  // With a body of 11, a block of 14 gives 1.27 and so level 3.
  const float ratio = block.size / std::max(body_size, 1.0f);
  if (ratio >= 1.75f) return 1;
  if (ratio >= 1.35f) return 2;
  if (ratio >= 1.15f) return 3;
  return std::nullopt;
}
