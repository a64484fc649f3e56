#pragma once
// Checking, decoding and trimming of text that crosses into JSON: UTF-16LE
// buffers from PDFium (metadata, bookmark titles), UTF-8 from PDFium (link
// addresses), the command line and files beside the program. Unicode
// properties come from ICU.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// UTF-16LE bytes as UTF-8, trailing NUL characters removed. An odd byte count
// or an unpaired surrogate gives none.
std::optional<std::string> utf16le_to_utf8(std::span<const uint8_t> bytes);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text without leading and trailing characters of the Unicode White_Space
// property. text must be valid UTF-8.
std::string trim_white_space(std::string_view text);

// text with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// The text's words (runs between Unicode white-space characters, line ends
// included) joined by single blanks, with no blank before or after. text must
// be valid UTF-8.
std::string collapse_white_space(std::string_view text);
