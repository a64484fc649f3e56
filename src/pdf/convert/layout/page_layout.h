#pragma once
// A page rebuilt as a flow of text blocks and pictures in reading order:
// what the DOCX, Markdown and HTML writers take. A PageLayout owns all its
// texts and bytes. Its rectangles and size are those of the page as it is
// read: view space turned so that most of the page's text stands upright
// (view space itself on a page whose text is upright), so that a page
// turned by /Rotate gives the same layout as unturned.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/bytes.h"
#include "lib/rect.h"

// A run of text in one style.
struct TextSpan {
  std::string text;  // UTF-8
  // The font's family name; absent when it is empty.
  std::optional<std::string> font;
  // The glyph size rounded to the nearest half point.
  float size = 0;
  bool bold = false;
  bool italic = false;

  bool operator==(const TextSpan&) const = default;
};

struct TextBlock {
  std::vector<TextSpan> spans;
  Rect bbox;
  uint64_t line_count = 0;
  // The size of the block's first line.
  float size = 0;
  bool centred = false;
};

struct PagePicture {
  SharedBytes png;
  // Placement on the page as read.
  Rect rect;
  uint32_t width = 0;
  uint32_t height = 0;
};

using LayoutItem = std::variant<TextBlock, PagePicture>;

struct PageLayout {
  std::vector<LayoutItem> items;
  // The page's size as read.
  float width = 0;
  float height = 0;
};
