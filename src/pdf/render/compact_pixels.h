#pragma once
// A lossless, fast packing of R, G, B, A page pixels for the render cache.
// A rendered page is mostly white paper and opaque gray text, so the packing
// keeps runs of white as a count, opaque gray pixels as one byte each, runs
// of one repeated colour as a count and the colour, and every other pixel as
// its four bytes. Dense text packs to a tenth or less of its pixel bytes and
// unpacks at memory speed; photographs do not pack, and the packer gives up
// on them early.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Packs pixels (a whole number of 4-byte pixels) into out. Returns the
// packed length, or none when it would not fit in out (the caller keeps the
// pixels as they are then). out's contents beyond the returned length are
// unspecified.
std::optional<size_t> pack_pixels(std::span<const uint8_t> pixels, std::span<uint8_t> out);

// Unpacks what pack_pixels wrote into pixels, which must have exactly the
// length that was packed. False when packed is damaged or does not fill
// pixels exactly (the pixels are then unspecified).
bool unpack_pixels(std::span<const uint8_t> packed, std::span<uint8_t> pixels);
