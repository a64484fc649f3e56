/*
 * Joins PDFium's UTF-16 code units into whole characters, asking for a second unit only when the
 * first is a high surrogate and another index remains below count.
 */
#include "pdf/text/text_page_chars.h"

#include "lib/unicode_text.h"

namespace {

bool is_high_surrogate(unsigned int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

TextPageChar char_from_units(unsigned int first, std::optional<unsigned int> next) {
  if (is_high_surrogate(first) && next && is_low_surrogate(*next)) {
    // Each surrogate carries 10 bits: D835 and DC65 give 0x10000 + (0x35 << 10) + 0x65, which is
    // U+1D465.
    return {static_cast<char32_t>(0x10000 + ((first - 0xD800) << 10) + (*next - 0xDC00)), 2};
  }
  if (first > 0x10FFFF || (first >= 0xD800 && first <= 0xDFFF)) return {kReplacementChar, 1};
  return {static_cast<char32_t>(first), 1};
}

TextPageChar text_page_char(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, int count) {
  const unsigned int first = api.FPDFText_GetUnicode(text, index);
  std::optional<unsigned int> next;
  if (is_high_surrogate(first) && index + 1 < count) next = api.FPDFText_GetUnicode(text, index + 1);
  return char_from_units(first, next);
}
