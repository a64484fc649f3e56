#pragma once
// A retyped line whose new characters the object's font lacks is drawn by
// several text-showing operations in more than one font. This program
// writes such a line as one marked group, so that it is listed, moved,
// retyped, restyled and deleted as one object again:
//
//   /QvRetyped BMC q [cm ...] [colour] <c> Tc <w> Tw <h> Tz <font> Tf
//     <shows and font changes> Q EMC
//
// A group is recognised only in that shape: the mark, "q" and "Q" around
// it, nothing inside but a move's matrices and colours first, the line's
// own text state (font, spacing and scaling, each set) before the first
// show, then text state and shows alone, every object it draws a text of
// one text block under one matrix.
// Anything else, however marked, is not a group and its texts stay objects
// of their own. Pure.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/content/drawn_objects.h"
#include "pdf/objects/matrix.h"

inline constexpr std::string_view kRetypedLineMark = "/QvRetyped";

struct RetypedLine {
  size_t open = 0;   // the "BMC" operation
  size_t close = 0;  // the "EMC" operation
  // The drawn objects it shows, [first, end).
  size_t first = 0;
  size_t end = 0;
  // The operations between "q" and the line's text state: a move's "cm"
  // and the colours set, [open + 2, state_begin).
  size_t state_begin = 0;
  // The line's own text state: the font its own codes are in (new
  // characters take it where it has them), with the size, spacing and
  // scaling they are shown with.
  TextShowState own;
  // The horizontal scaling of its first text in another font than its own,
  // over its own: how a stand-in font was fitted to the line. None when
  // every text is in its own font.
  std::optional<float> fit;
};

// The group whose objects include the drawn object at index, if any.
std::optional<RetypedLine> retyped_line_of(const PageDrawing& drawing, size_t index);

// Every group of the drawing, in content order.
std::vector<RetypedLine> retyped_lines(const PageDrawing& drawing);

// prefix (a move's matrices, colours) and body inside "q" ... "Q", and
// inside the mark when marked (body then holds the text state and shows the
// shape above wants).
std::vector<ContentOperation> enclosed_line(const std::vector<ContentOperation>& prefix,
                                            const std::vector<ContentOperation>& body, bool marked);

// The operations that set own's character and word spacing and horizontal
// scaling, as a group's body starts (its font set after them).
std::vector<ContentOperation> line_spacing(const TextShowState& own);

// The group's prefix operations as they are, without the colours when
// without_colours is set.
std::vector<ContentOperation> line_prefix(const std::vector<OperationView>& operations, const RetypedLine& line,
                                          bool without_colours);

// The group's body as it is: its text state and shows.
std::vector<ContentOperation> line_body(const std::vector<OperationView>& operations, const RetypedLine& line);

// The change that draws the group through page_transform (page space,
// applied after where it is drawn now): a matrix after its own; none when
// the matrix cannot be written.
std::optional<OperationsChange> moved_line(const PageDrawing& drawing, const RetypedLine& line,
                                           const AffineMatrix& page_transform);

// The change that takes the group out (the text position after it is
// where it was, as the group leaves it).
OperationsChange deleted_line(const RetypedLine& line);
