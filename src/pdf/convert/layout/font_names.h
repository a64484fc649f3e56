#pragma once
// What the layout exports read from a PDF font name: the family name a
// word processor knows it by, and the style its name announces. Pure
// functions of the name.

#include <string>
#include <string_view>

// The family of a PDF font name: a subset tag ("ABCDEF+", six letters A-Z
// and a plus sign at byte 6) dropped, the name cut at its first "," or "-",
// trailing "MT" and then trailing "PS" removed, and a blank put between a
// lower-case letter and a capital that follows it (ASCII only).
// "ABCDEF+TimesNewRomanPSMT" gives "Times New Roman"; may be empty.
std::string font_family_name(std::string_view pdf_font_name);

// The name, in ASCII lower case, holds "bold", "black", "heavy" or
// "semibold".
bool font_name_says_bold(std::string_view pdf_font_name);
// The name, in ASCII lower case, holds "italic" or "oblique".
bool font_name_says_italic(std::string_view pdf_font_name);
