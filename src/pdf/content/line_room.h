#pragma once
// The room a text object has on its line: how far along its baseline a new
// text shown in its place may reach before it comes nearer to the next text
// on the same line than the line's own spacing allows. Pure.

#include <cstddef>
#include <optional>

#include "pdf/content/page_census.h"
#include "pdf/objects/matrix.h"

// The gap, in parts of the font size, a text keeps before the next text on
// its line when it had at least that much: a reader still takes the two as
// separate words.
inline constexpr float kKeptGapBeforeNextText = 0.25f;

// The text object that stands next on the line of the objects [first, end)
// of census (page space boxes; one text object, or the parts of one line):
// the nearest, by the left edge of its box, of the others whose box stands
// across the line's band and begins past the middle of theirs. text is the
// matrix of the first's text from text space to page space as PDFium gives
// it (the font size apart, the horizontal scaling applied), font_size its
// font size. None when there is none, or the matrix is flat.
std::optional<size_t> next_text_on_line(const PageCensus& census, size_t first, size_t end, const AffineMatrix& text,
                                        float font_size);

// How far along the baseline of text (as above) from its origin the boxes
// of the objects [first, end) of census reach, in units of text's x axis;
// none when none of them has a box or the matrix is flat.
std::optional<float> reach_of_boxes(const PageCensus& census, size_t first, size_t end, const AffineMatrix& text);

// How far from its origin, along its baseline, the text drawn through text
// (as above) may reach: to kKeptGapBeforeNextText of the font size before
// next_origin, the origin of the next text on its line; in units of text's
// x axis. Negative when that lies behind the origin.
float reach_before(const AffineMatrix& text, float font_size, float next_x, float next_y);
