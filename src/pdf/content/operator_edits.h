#pragma once
// Moving or deleting one drawn object by changing only its own operations
// in the page's content: a move wraps them in "q", a matrix ("cm") and "Q";
// a delete takes them out (a path that also clips keeps its clip). Every
// other operation stays as the content wrote it. Pure.

#include <vector>

#include "lib/command_error.h"
#include "pdf/content/drawn_objects.h"

// The "cm" that, written where ctm is in force, draws what follows through
// page_transform (page space, applied after where it is drawn now).
// "CONTENT_EDIT_UNSAFE" when ctm cannot be inverted or the matrix cannot be
// written.
Result<ContentOperation> moving_matrix(const AffineMatrix& ctm, const AffineMatrix& page_transform);

// What a text-showing operation does before it shows its string: "'" moves
// to the next line, the double quote also sets word and character spacing;
// nothing for "Tj" and "TJ".
std::vector<ContentOperation> line_move_of(const ContentOperation& show);

// The string-showing part alone: the operation itself for "Tj" and "TJ",
// a "Tj" of its string for the quote operators.
ContentOperation shown_string(const ContentOperation& show);

// Text whose end position later text of its block starts from keeps that
// position: where it stood, the text position moves on by its advance
// (measured with fonts, the page's "/Font" resources) without showing
// anything.
//
// The change of the operations that draws the object through page_transform
// (page space, applied after where it is drawn now). "CONTENT_EDIT_UNSAFE" when that
// cannot be done without moving anything else: text whose advance is needed
// but cannot be measured, text that clips, a path whose construction holds
// other operators, a matrix that cannot be inverted.
Result<OperationsChange> move_drawn_object(const std::vector<OperationView>& operations, const DrawnObject& object,
                                           const AffineMatrix& page_transform, QPDFObjectHandle fonts);

// The change of the operations that takes the object out; the same refusals
// for text.
Result<OperationsChange> delete_drawn_object(const std::vector<OperationView>& operations, const DrawnObject& object,
                                             QPDFObjectHandle fonts);
