#pragma once
// Writing content-stream operands by hand: strings in the form (literal or
// hexadecimal) the source used, and the forms found in an operation's text.

#include <string>
#include <string_view>
#include <vector>

// "(...)" with "\", "(", ")", CR and LF escaped.
std::string literal_string_text(std::string_view bytes);
// "<...>" in upper-case hexadecimal digits.
std::string hex_string_text(std::string_view bytes);
// For each string token in an operation's source text, in order: true when
// it was written in hexadecimal. Comments and dictionaries are passed over.
std::vector<bool> string_token_forms(std::string_view text);
