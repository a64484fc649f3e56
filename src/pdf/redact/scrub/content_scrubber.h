#pragma once
// The walk through content operations that removes what is drawn under
// redaction marks: glyphs, paths, inline images, and (through the redacted
// XObjects) image pixels and form content. Every operation it does not
// change is passed through unchanged and in its place.

#include <span>
#include <vector>

#include "pdf/redact/scrub/scrub_types.h"

// The value of an Integer or Real operand; 0 for anything else.
float operand_number(QPDFObjectHandle operand);
// One number per operand, as operand_number reads it.
std::vector<float> numeric_operands(const std::vector<QPDFObjectHandle>& operands);
// The six operands as a matrix [a b c d e f].
AffineMatrix operand_matrix(const std::vector<QPDFObjectHandle>& operands);

// The box lies within some mark grown by 0.5 on every side.
bool inside_any_mark(const PageBox& box, std::span<const MarkRect> marks);
// The box and some mark overlap with a positive area (touching edges do
// not).
bool overlaps_any_mark(const PageBox& box, std::span<const MarkRect> marks);
// The box of the unit square mapped through the matrix: where an image
// painted with that matrix lands.
PageBox unit_square_bbox(const AffineMatrix& matrix);

// Scrubs one list of operations that draws with resources (read, never
// changed). The state carries over from one call to the next.
ScrubResult scrub_content(ScrubContext& context, const std::vector<ContentOperation>& operations,
                          QPDFObjectHandle resources, ScrubState& state);
