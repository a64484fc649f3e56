/*
 * Fills the placeholders of a stamp text by plain search and replace, one pass per placeholder;
 * text put in during a pass is not searched again in that pass.
 */
#include "pdf/stamp/stamp_text.h"

namespace {

std::string replace_all(std::string_view text, std::string_view from, const std::string& to) {
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
    out.append(text.substr(at, found - at));
    out += to;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string expand_stamp_text(std::string_view text, uint32_t number, uint32_t digits, uint32_t total) {
  std::string padded = std::to_string(number);
  // 7 with 4 digits gives "0007"; 12345 with 4 digits stays whole.
  if (padded.size() < digits) padded.insert(0, digits - padded.size(), '0');
  return replace_all(replace_all(text, "{n}", padded), "{total}", std::to_string(total));
}
