#include "pdf/objects/pdf_number.h"

#include <cmath>
#include <cstdio>

std::string format_pdf_number(float value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  // glibc formats the double's exact binary value and rounds exact ties to
  // even; every float is exactly a double.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
  std::string text(buffer);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text.empty() || text == "-0") return "0";
  return text;
}
