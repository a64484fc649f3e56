#pragma once
// The texts of numbered stamps (pure).

#include <cstdint>
#include <string>
#include <string_view>

// text with every "{n}" replaced by number in decimal, zero-padded on the
// left to digits characters (never cut), then every "{total}" in the result
// by total without padding. Other braces stay as written.
std::string expand_stamp_text(std::string_view text, uint32_t number, uint32_t digits, uint32_t total);
