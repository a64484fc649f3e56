#pragma once
// Widening and reordering 8-bit pixels into R, G, B, A: each appends to
// rgba, one pixel per whole group of input samples (a trailing partial group
// is ignored).

#include <cstdint>
#include <span>
#include <vector>

// gray -> gray, gray, gray, 255
void gray_to_rgba(std::span<const uint8_t> gray, std::vector<uint8_t>& rgba);
// red, green, blue -> red, green, blue, 255
void rgb_to_rgba(std::span<const uint8_t> rgb, std::vector<uint8_t>& rgba);
// gray, alpha -> gray, gray, gray, alpha
void gray_alpha_to_rgba(std::span<const uint8_t> gray_alpha, std::vector<uint8_t>& rgba);
// blue, green, red -> red, green, blue, 255 (PDFium's BGR bitmaps)
void bgr_to_rgba(std::span<const uint8_t> bgr, std::vector<uint8_t>& rgba);
// blue, green, red, unused -> red, green, blue, 255 (PDFium's BGRx bitmaps,
// and BGRA pixels whose alpha is dropped)
void bgrx_to_rgba(std::span<const uint8_t> bgrx, std::vector<uint8_t>& rgba);
// blue, green, red, alpha -> red, green, blue, alpha. The same swap turns
// R, G, B, A into B, G, R, A.
void bgra_to_rgba(std::span<const uint8_t> bgra, std::vector<uint8_t>& rgba);
