/*
 * Keeps the markers touching the text, since CommonMark does not read "** a **" as emphasis: " a "
 * with "**" becomes " **a** ".
 */
#include "pdf/convert/markup/markup_text.h"

#include "lib/unicode_text.h"

std::string wrap_markup(std::string_view text, std::string_view marker) {
  const std::u32string chars = decode_utf8(text);
  size_t begin = 0;
  size_t end = chars.size();
  while (begin < end && is_white_space(chars[begin])) ++begin;
  while (end > begin && is_white_space(chars[end - 1])) --end;
  // Markers with nothing between them would show up as literal characters.
  if (begin == end) return std::string(text);
  std::u32string_view all(chars);
  std::string wrapped = encode_utf8(all.substr(0, begin));
  wrapped += marker;
  wrapped += encode_utf8(all.substr(begin, end - begin));
  wrapped += marker;
  wrapped += encode_utf8(all.substr(end));
  return wrapped;
}
