#pragma once
// Numbers written into generated PDF content.

#include <string>

// Fixed notation with the given number of decimals (three in appearance
// streams and text layers, four in stamps and overlays), rounded from the
// float's exact value with exact ties to the even digit, then trailing zeros
// and a trailing point removed; "-0" is written "0", and NaN and infinities
// are written as 0. 1.5 gives "1.5", 2.0 "2", -0.0004 "0", 0.0625 "0.062".
std::string format_pdf_number(float value, int decimals = 3);
