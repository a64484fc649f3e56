#pragma once
// A retyped text shown by the codes of its own text-showing operation: the
// operation's codes and "TJ" adjustments as pieces, the characters a reader
// takes from each code, and the new text laid over them. Every character
// the new text keeps keeps its code and the adjustments before it, so it
// stands where it stood unless a change before it in the same operation
// changed the width; the adjustments that stood inside a changed stretch
// are kept as one at its end, so a change that keeps the glyphs (letters
// swapped) moves nothing after it. Pure.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/read_character.h"
#include "pdf/rewrite/content_operations.h"

struct ShownPiece {
  enum class Kind { code, adjustment, gap };
  Kind kind = Kind::code;
  uint32_t code = 0;
  // As "TJ" writes it: thousandths of a text space unit, a positive value
  // moving the next glyph back.
  float adjustment = 0;
  // A code: the characters a reader takes from it (none for a code it
  // reads nothing from). A gap: the blank a reader puts in before the next
  // code, where the adjustments or spacing before it leave room for one.
  std::u32string characters;
  // A code of another font than the text's own: a character a retyped
  // line shows in a font of the system, shown in one again where kept.
  bool foreign = false;
};

// The codes (of code_length bytes) and adjustments the operation shows with
// its last operand, a string or a "TJ" array; characters not yet known.
std::vector<ShownPiece> shown_pieces(const ContentOperation& show, uint32_t code_length);

// Sets the characters of the codes of pieces from what a reader took from
// them (read, in order), and puts a gap piece before each code the reader
// put a blank before. The letters of one code share their glyph's origin;
// a reader drops a blank right after another, so a code of blank_codes (the
// font's codes known to show a blank) standing after a blank may have read
// nothing. A reading is taken only when each code reads the same wherever
// it stands; one that does not line up with the codes so leaves pieces as
// they were and gives false.
bool read_into_pieces(std::vector<ShownPiece>& pieces, const std::vector<ReadCharacter>& read,
                      const std::set<uint32_t>& blank_codes = {});

// The characters the pieces read as.
std::u32string pieces_text(const std::vector<ShownPiece>& pieces);

struct PlannedPiece {
  enum class Kind { code, adjustment, foreign };
  Kind kind = Kind::code;
  uint32_t code = 0;
  float adjustment = 0;
  // Characters the object's font has no code for, to be shown in another.
  std::u32string foreign;
};

// The object's own code for a character, if it has one it can show.
using CodeLookup = std::function<std::optional<uint32_t>(char32_t)>;

// The pieces that show text where pieces stood: the characters pieces
// already show (matched as a longest common sequence, blanks matching gaps)
// keep their codes and the adjustments before them (foreign ones stay
// foreign pieces); a new character takes the code code_for gives, a new
// blank without one the adjustment new_gap (a word's gap), any other
// character goes to a foreign piece.
// Blanks without a code after the last other character are left out.
std::vector<PlannedPiece> plan_retype(const std::vector<ShownPiece>& pieces, std::u32string_view text,
                                      const CodeLookup& code_for, float new_gap);
