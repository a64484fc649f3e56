/*
 * Turns what a user gives for a new link into values for its annotation, in two independent,
 * stateless steps: one settles the address or refuses it, the other maps the view rectangle
 * through the page's rotation into page space.
 */
#include "pdf/content/link_target.h"

#include <cmath>
#include <utility>

#include "lib/unicode_text.h"

namespace {

// Only text is folded to lower case, so prefix must already be lower case.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Ordering the ends lets a negative width or height work: x 110 with w -100 gives 10 to 110.
std::pair<float, float> ordered(float a, float b) {
  if (std::isnan(a)) return {b, b};
  if (std::isnan(b)) return {a, a};
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

}  // namespace

Result<std::string> normalize_link_uri(std::string_view uri) {
  const std::string trimmed = trim_white_space(uri);
  for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
    if (starts_with_ascii_nocase(trimmed, scheme)) return trimmed;
  }
  // A colon here means another scheme or a port, so "example.com:8080" is refused.
  for (char32_t c : decode_utf8(trimmed)) {
    if (c == ':' || is_white_space(c)) return fail(command_error("INVALID_URI"));
  }
  if (trimmed.find('.') == std::string::npos) return fail(command_error("INVALID_URI"));
  return "https://" + trimmed;
}

std::array<float, 4> link_page_rect(const PageGeometry& geometry, const InRect& r) {
  const PdfBox& b = geometry.box;
  std::pair<float, float> xs, ys;
  switch (geometry.rotation) {
    // View y runs down from the top edge. On a box 0 0 600 800, x 10, y 20, w 100, h 30 gives [20
    // 10 50 110] here and [10 750 110 780] unrotated.
    case 90:
      xs = ordered(b.x0 + r.y, b.x0 + r.y + r.h);
      ys = ordered(b.y0 + r.x, b.y0 + r.x + r.w);
      break;
    case 180:
      xs = ordered(b.x1 - r.x - r.w, b.x1 - r.x);
      ys = ordered(b.y0 + r.y, b.y0 + r.y + r.h);
      break;
    case 270:
      xs = ordered(b.x1 - r.y - r.h, b.x1 - r.y);
      ys = ordered(b.y1 - r.x - r.w, b.y1 - r.x);
      break;
    default:
      xs = ordered(b.x0 + r.x, b.x0 + r.x + r.w);
      ys = ordered(b.y1 - r.y - r.h, b.y1 - r.y);
      break;
  }
  return {xs.first, ys.first, xs.second, ys.second};
}
