#pragma once
// Text made safe for XML and HTML content and attribute values, shared by
// the DOCX and HTML writers.

#include <string>
#include <string_view>

// "&", "<", ">" and the double quote become entity references; tab, line
// feed and carriage return stay; every other character below U+0020, and
// U+FFFE and U+FFFF, are dropped (XML cannot hold them); everything else,
// the apostrophe included, is copied. text is UTF-8.
std::string escape_markup(std::string_view text);
