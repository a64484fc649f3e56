#pragma once
// Small checks on UTF-8 text that crosses into JSON: file paths from the
// command line and texts read from files beside the program.

#include <string>
#include <string_view>

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// bytes with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The text's words (runs between Unicode white-space characters, line ends
// included) joined by single blanks, with no blank before or after. The text
// must be valid UTF-8.
std::string collapse_white_space(std::string_view text);
