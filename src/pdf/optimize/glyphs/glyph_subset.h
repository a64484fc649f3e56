#pragma once
// Cutting an embedded TrueType program down to the glyphs a document shows,
// keeping every glyph id: glyphs nobody shows stay in the font as empty
// glyphs, so an Identity CID mapping, the widths and the "cmap" stay valid.
// The other glyphs' outlines and the layout and device tables go, and the
// file is written anew (long "loca", tables sorted by tag, checksums set).
// Everything else is copied byte for byte; no font library is involved.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "pdf/fonts/sfnt_tables.h"

struct FontTable {
  std::string tag;  // four bytes
  Bytes data;
};

// The new program, or none when the program is not TrueType outlines or
// its directory, "head" (at least 54 bytes), "maxp", "loca" or "glyf" is
// missing or damaged. codes are glyph ids; glyph 0 and the components of
// kept composite glyphs are always kept, ids at or above numGlyphs ignored.
std::optional<Bytes> subset_font_program(ByteView program, const std::set<uint16_t>& codes);

// Removes "DSIG", "GSUB", "GPOS", "GDEF", "BASE", "JSTF", "morx", "kern",
// "LTSH" and "hdmx" (every copy); the rest keep their order.
void drop_layout_tables(std::vector<FontTable>& tables);
