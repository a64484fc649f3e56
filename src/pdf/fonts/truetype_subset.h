#pragma once
// Subsets of TrueType fonts that keep every glyph id.
//
// The subset has the source's glyph count; glyphs outside the kept set are
// emptied, so a glyph id means the same glyph in the source and the subset
// and nothing that refers to glyph ids (widths, CID maps, text operands)
// needs renumbering. The file layout is fixed byte for byte: tables sorted by
// tag, long loca offsets, a rebuilt cmap with one format 4 and one format 12
// subtable, a post table of version 3, and the whole-file checksum set to
// 0xB1B0AFBA. General-purpose subsetters renumber glyphs and choose their own
// tables and order, which is why this one is written here.

#include <cstdint>
#include <set>
#include <span>

#include "lib/bytes.h"
#include "lib/command_error.h"

using CharacterSet = std::set<char32_t>;

// The subset of face face_index of data holding glyph 0, the glyphs the
// character map gives for characters (characters without one are left out)
// and every component those glyphs are built from. "FONT_INVALID" when the
// data cannot be parsed or lacks a "head", "maxp", "loca" or "glyf" table.
Result<Bytes> subset_truetype(const SharedBytes& data, uint32_t face_index, const CharacterSet& characters);

// The sum modulo 2^32 of data's big-endian 32-bit words, a partial last word
// padded with zeros: the checksum of a font table, or of a whole font file.
uint32_t sfnt_checksum(std::span<const uint8_t> data);
