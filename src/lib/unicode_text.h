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
#include <vector>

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

// Character properties for page text, search and matching.

// U+FFFD, the stand-in for anything that is not a Unicode scalar value.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// The Unicode White_Space property (U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t c);

// A letter or digit for whole-word matching: the Alphabetic property, the
// numeric categories Nd, Nl and No, and the underscore.
bool is_word_char(char32_t c);

// The first character of c's lower-case mapping (U+0130 gives U+0069).
char32_t lower_case_first(char32_t c);

// True for a lower-case letter (Unicode's Ll).
bool is_lower_case(char32_t c);

// The direction a character sets for the text around it (its strong bidi
// class): left to right for L, right to left for R and AL (Hebrew, Arabic,
// Syriac...), none for digits, punctuation, white space and marks.
enum class StrongDirection : uint8_t { none, left_to_right, right_to_left };
StrongDirection strong_direction(char32_t c);

// True when the text is empty or every character is white space.
bool is_blank(std::u32string_view text);

// UTF-8 text as characters; malformed sequences read as U+FFFD.
std::u32string decode_utf8(std::string_view text);

// Appends c as UTF-8; a value that is not a scalar value is written as U+FFFD.
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

// Appends c as UTF-16 code units: one unit up to U+FFFF (a surrogate code
// too, as a wide string holds it), a surrogate pair beyond.
void append_utf16(std::u16string& out, char32_t c);
