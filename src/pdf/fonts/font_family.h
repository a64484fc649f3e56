#pragma once
// The font choice in command data: "sans", "serif" or "mono".

#include <expected>
#include <string>
#include <string_view>

#include "lib/json.h"

enum class FontFamily { sans, serif, mono };

std::string_view font_family_name(FontFamily family);

// Reads one of the three strings; anything else is the reader's error for a
// value outside the list, naming the three values.
template <> std::expected<FontFamily, std::string> json_to<FontFamily>(const Json& value);
