#pragma once
// The pixels of a PDFium bitmap as tight R, G, B, A rows. Pure: takes the
// bitmap's memory as PDFium lays it out.

#include <cstdint>
#include <optional>
#include <span>

#include "lib/bytes.h"

// format is PDFium's (grey, BGR, BGRx or BGRA); rows are stride bytes apart
// and pixels holds at least height rows. Grey g gives (g, g, g, 255); BGR
// and BGRx get alpha 255. None for an unknown format, a size of 0, a
// stride shorter than a row or memory shorter than the rows.
std::optional<Bytes> bitmap_to_rgba(int format, uint32_t width, uint32_t height, size_t stride,
                                    std::span<const uint8_t> pixels);
