#pragma once
// Widening decoded 8-bit samples to RGBA: each appends to rgba, one pixel per
// whole group of input samples (a trailing partial group is ignored).

#include <cstdint>
#include <span>
#include <vector>

// gray -> gray, gray, gray, 255
void gray_to_rgba(std::span<const uint8_t> gray, std::vector<uint8_t>& rgba);
// red, green, blue -> red, green, blue, 255
void rgb_to_rgba(std::span<const uint8_t> rgb, std::vector<uint8_t>& rgba);
// gray, alpha -> gray, gray, gray, alpha
void gray_alpha_to_rgba(std::span<const uint8_t> gray_alpha, std::vector<uint8_t>& rgba);
