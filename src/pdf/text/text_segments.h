#pragma once
// A page's text cut into runs of same-line characters with their view-space
// rectangles: what the interface lays over a rendered page as its
// selectable text layer. Also the page's text as one plain string.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/text/baseline_frame.h"
#include "pdf/text/page_text.h"

struct TextSegment {
  // The run's characters, box-less ones inside it included, untrimmed.
  std::u32string text;
  // The smallest rectangle around the boxes of the run's characters.
  Rect rect;
  // PageText index of the run's first character.
  uint64_t start = 0;
  // A line break (CR or LF) follows the run, or the run ends in a hyphen
  // that breaks a word at the line end (PDFium puts no line break there).
  bool eol = false;
  // The direction of the run's baseline in view space (its first boxed
  // character's).
  BaselineTurn turn = 0;
};

// Runs in character order, cut where line_steps starts a line (back steps
// of up to 0.5 x the previous box's height continue it): characters with a
// box join the current run by that rule, whatever the direction of their
// baseline, the characters of one glyph (a ligature) stay together and
// right-to-left lines stay whole. Runs without a box or with only white
// space are dropped; a line break then marks the segment before them.
std::vector<TextSegment> page_text_segments(const PageText& text);

// {"page": p, "segments": [{"text", "x", "y", "w", "h", "start", "eol"}...]},
// each text as a reader sees it (shown_text): a line-end hyphen as "-", no
// control characters. A segment whose baseline does not run rightwards also
// has "rotation": 90, 180 or 270, the clockwise turn of its text (downwards,
// upside down, upwards); its box stays in view space.
Json page_segments_json(uint32_t page, const std::vector<TextSegment>& segments);

// Every character as UTF-8, except CR (LF and generated characters stay);
// the others as shown_char gives them.
std::string page_plain_text(const PageText& text);
