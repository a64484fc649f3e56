#pragma once
// The lines of added text. Pure.

#include <string>
#include <string_view>
#include <vector>

// The text split at each line feed (a carriage return right before it
// belongs to the line ending); a line ending at the very end starts no
// further line. "a\r\nb\n" gives "a", "b".
std::vector<std::string> split_text_lines(std::string_view text);
