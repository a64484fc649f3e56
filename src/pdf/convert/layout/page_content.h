#pragma once
// The raw content of one page as the layout exports read it on the engine:
// every character with its box, size, font and style, and the page's
// pictures with their placement. Built by extract_page_content, turned into
// a PageLayout by build_page_layout on the export worker.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/rect.h"
#include "pdf/text/baseline_frame.h"

struct LayoutGlyph {
  // A Unicode scalar value (anything else was replaced by U+FFFD).
  char32_t ch = 0;
  // The loose box in view space; all zero for generated characters, line
  // ends and characters PDFium gives no box for.
  Rect rect;
  // |font size x the d entry of the text matrix|; 0 when unknown.
  float size = 0;
  // Index into PageContent::fonts.
  uint16_t font = 0;
  bool bold = false;
  bool italic = false;
  // The direction its baseline runs in view space (rightwards for upright
  // text; other turns on a turned page or for text set sideways).
  BaselineTurn turn = 0;
};

// A picture of the page, already compressed: a long scanned document would
// otherwise carry every page's raw pixels from the engine to the writer.
struct ExtractedImage {
  // PNG (8-bit RGBA, no density) of width x height pixels, as the page
  // shows the picture (turned and flipped as drawn).
  SharedBytes png;
  // The picture as it shows in view space: for a picture drawn upright,
  // turned or flipped its bounds; for a skewed or freely rotated one the
  // rectangle of its drawn side lengths, centred where it is drawn.
  Rect rect;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PageContent {
  // In PDFium's text order (a turned page's as if unturned).
  std::vector<LayoutGlyph> glyphs;
  // The distinct PDF font names in order of first use.
  std::vector<std::string> fonts;
  // At most kMaxPageImages, in drawing order (a form's pictures in the
  // form's place).
  std::vector<ExtractedImage> images;
  // The page's size as displayed, in points.
  float width = 0;
  float height = 0;
};

inline constexpr size_t kMaxPageImages = 200;
