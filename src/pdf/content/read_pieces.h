#pragma once
// The codes of text objects as pieces (retype_plan.h) with the characters a
// reader took from each, several objects at once, so that what one object
// tells of its font (which codes show a blank) helps read the others in it.
// Pure.

#include <cstddef>
#include <vector>

#include "pdf/content/drawn_objects.h"
#include "pdf/content/read_character.h"
#include "pdf/content/retype_plan.h"

struct ReadPieces {
  std::vector<ShownPiece> pieces;
  // Whether the reading lined up with the codes (read_into_pieces); the
  // pieces have no characters otherwise.
  bool lined_up = false;
};

// For each drawn text object at indices, its pieces read with read (one
// reading per index, in the same order): first as each lines up by itself,
// then, knowing which codes of each font show a blank in the objects that
// did, those whose reader dropped blanks.
std::vector<ReadPieces> read_object_pieces(const PageDrawing& drawing, const std::vector<size_t>& indices,
                                           const std::vector<std::vector<ReadCharacter>>& read);
