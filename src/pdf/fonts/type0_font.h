#pragma once
// Embedding a system font at the object level as a composite font: Type0
// with Identity-H encoding over a CIDFontType2 whose CIDs are the TrueType
// glyph ids, with /W widths, a font descriptor, the subset font file and a
// ToUnicode map, so that text written with glyph_hex_string can be
// extracted and searched.

#include <string>
#include <string_view>

#include "lib/command_error.h"
#include "pdf/fonts/loaded_font.h"
#include "pdf/fonts/truetype_subset.h"
#include "pdf/objects/object_id.h"
#include "pdf/rewrite/object_document.h"

// Six upper-case letters from the characters (ascending): the FNV-1a hash
// of their code points as whole 32-bit values, letter i being "A" plus
// (hash >> 4i) mod 26. The same set gives the same tag whatever the font;
// the empty set gives "DIDBGL", {A} gives "IQKXHQ".
std::string subset_tag(const CharacterSet& characters);

// Adds the font file stream, font descriptor, CIDFontType2 font, ToUnicode
// stream and Type0 font to the document and answers the Type0 font's id,
// which callers put into page resources. Characters without a glyph are
// left out of the widths and maps. Errors: those of subset_truetype (nothing
// is added then); "PDF_REWRITE_FAILED" when the object-level writer fails.
Result<ObjectId> embed_type0_font(ObjectDocument& document, const LoadedFont& font, const CharacterSet& characters);

// The operand of a text-showing operator for text (UTF-8) in an embedded
// font: "<", each character's glyph id as four upper-case hexadecimal digits
// (0000 without glyph), ">".
std::string glyph_hex_string(const LoadedFont& font, std::string_view text);

// The ToUnicode CMap of (glyph id, character) pairs, in the given order,
// in bfchar blocks of at most 100.
std::string to_unicode_cmap(const std::vector<std::pair<uint16_t, char32_t>>& pairs);
