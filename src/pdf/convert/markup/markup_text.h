#pragma once
// Inline emphasis markers around a text's core, as the Markdown writer
// wraps bold and italic spans.

#include <string>
#include <string_view>

// The leading white space, the marker, the text without its leading and
// trailing (Unicode) white space, the marker and the trailing white space;
// a text that is only white space comes back unchanged. UTF-8.
std::string wrap_markup(std::string_view text, std::string_view marker);
