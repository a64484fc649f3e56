#pragma once
// Where a page's characters break into lines: the rule shared by the text
// segments (what the viewer selects) and the layout exports (DOCX, HTML,
// Markdown). Characters come in PDFium's order, which is reading order: for
// right-to-left scripts it runs leftwards across the page, with numbers and
// left-to-right words inside such a line running rightwards again.
//
// A character continues the open line when it has the line's baseline turn,
// overlaps the line's extent across the baseline by at least half the
// smaller height, and
//  - shares the previous character's box exactly (the characters of one
//    glyph, such as the letters of a ligature, share its box), or
//  - sits ahead of the previous character: its gap along the baseline is
//    above -back x the previous box's height (or the taller one's, see
//    LineLimits) and below 3 x the taller of the line and the character, or
//  - the line or the character is right-to-left and it sits behind the
//    previous character by such a gap, or
//  - the line, or the stretch of characters that starts with it, holds
//    right-to-left text, and that stretch lies within 3 heights of the
//    line's extent on either side, or inside it. A stretch is the run of
//    following characters that keep stepping the same way by the rule
//    above: a number or a left-to-right word inside a right-to-left line
//    (read from its left end) and the reverse both join that way.
// Everything else, and every character after a line break, starts a line.
// All measures are taken in the upright frame of the characters' baseline,
// so a turned page breaks as it would unturned.

#include <span>
#include <vector>

#include "lib/rect.h"
#include "pdf/text/baseline_frame.h"

struct LineChar {
  // The character's box in the upright frame of its baseline (upright_box);
  // only characters with a box take part.
  Rect box;
  BaselineTurn turn = 0;
  // A strong right-to-left character (bidi class R or AL).
  bool right_to_left = false;
  // A line break (CR or LF) stands between it and the character before.
  bool after_break = false;
};

struct LineLimits {
  // How far behind the previous character, against the direction of the
  // step, a character may still continue the line, in heights of the
  // previous character's box, or of the taller of the two boxes when
  // back_of_taller is set.
  float back_step = 0.5f;
  bool back_of_taller = false;
};

struct LineStep {
  // The character begins a new line.
  bool starts_line = true;
  // For a character that continues its line, its distance along the
  // baseline from the previous character (or, when it joins through its
  // stretch, from the line's extent); negative when they overlap. 0 for a
  // character sharing the previous character's box.
  float gap = 0;
};

// One step per character, in order. Looking ahead for a stretch stops after
// kMaxStretchLookahead characters, which keeps hostile pages linear.
std::vector<LineStep> line_steps(std::span<const LineChar> chars, const LineLimits& limits);

inline constexpr size_t kMaxStretchLookahead = 1024;
