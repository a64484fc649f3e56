#pragma once
// Glyph widths of the standard Helvetica and Times-Roman fonts (from their
// Adobe font metrics) for the codes 32 to 126 of WinAnsiEncoding, in glyph
// units (1000 to the em).

#include <array>
#include <cstdint>

inline constexpr uint32_t kStandardFirstCode = 32;
inline constexpr uint32_t kStandardCodeCount = 95;

const std::array<uint16_t, kStandardCodeCount>& helvetica_widths();
const std::array<uint16_t, kStandardCodeCount>& times_roman_widths();
