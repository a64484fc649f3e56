/*
 * Builds the whole HTML page in one string: head and style sheet first, then a section per page
 * with its items in layout order. Text blocks and pictures each have an append function that adds
 * to the same string. Text passes through escape_markup before tags are put around it, because
 * escaping afterwards would destroy the tags.
 */
#include "pdf/convert/markup/html_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/base64.h"
#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/convert/layout/layout_rules.h"
#include "pdf/convert/markup/escape_markup.h"

namespace {

// CSS pixels per point.
uint64_t css_pixels(float points) { return uint64_t{round_to_u32(points)} * 4 / 3; }

// The first snprintf only measures, the second writes into a string of that length; its final null
// lands on the string's own terminator. A failed measurement gives an empty string.
std::string one_decimal(float value) {
  const int length = std::snprintf(nullptr, 0, "%.1f", double{value});
  std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.1f", double{value});
  return text;
}

// Width and height come from the picture's rectangle on the page, not from the PNG's pixels: 90
// points become 120 CSS pixels. Without PNG bytes the element still appears, with empty data.
void append_picture(std::string& out, const PagePicture& image) {
  out += "<img src=\"data:image/png;base64,";
  if (image.png) out += encode_base64(image.png->span());
  out += "\" width=\"" + std::to_string(css_pixels(image.rect.w)) + "\" height=\"" +
         std::to_string(css_pixels(image.rect.h)) + "\" alt=\"\">\n";
}

// Tags nest from the inside out: font size, strong, em, then the block's own tag. A heading skips
// size and bold, which its h tag already conveys, but keeps italic.
void append_block(std::string& out, const TextBlock& block, float body) {
  const auto level = heading_level(block, body);
  const std::string tag = level ? "h" + std::to_string(*level) : "p";
  std::string content;
  for (const TextSpan& span : block.spans) {
    std::string piece = escape_markup(span.text);
    // Smaller differences are taken as body text: with a body of 10, a span of 10.9 gets no size
    // of its own and one of 11 does.
    if (!level && std::abs(span.size - body) >= 1.0f) {
      piece = "<span style=\"font-size:" + one_decimal(span.size) + "pt\">" + piece + "</span>";
    }
    if (!level && span.bold) piece = "<strong>" + piece + "</strong>";
    if (span.italic) piece = "<em>" + piece + "</em>";
    content += piece;
  }
  out += "<" + tag + (block.centred ? " class=\"c\"" : "") + ">" + trim_white_space(content) + "</" + tag + ">\n";
}

}  // namespace

std::string write_html(const std::vector<PageLayout>& pages, std::string_view title, float body) {
  std::string out;
  out += "<!doctype html>\n<html>\n<head>\n";
  out += "<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"Quorvane PDF\">\n";
  out += "<title>" + escape_markup(title) + "</title>\n";
  out += "<style>\n";
  out += "body{margin:0;background:#f4f4f5;color:#1c1c1e;font-family:system-ui,-apple-system,'Segoe UI',"
         "'Malgun Gothic','Apple SD Gothic Neo',sans-serif;font-size:" +
         one_decimal(body) + "pt;line-height:1.5}\n";
  out += "section{max-width:820px;margin:24px auto;padding:56px 64px;background:#fff;box-sizing:border-box}\n";
  out += "h1,h2,h3{line-height:1.25;margin:0.8em 0 0.4em}\n";
  out += "p{margin:0 0 0.8em}\n";
  out += "img{max-width:100%;height:auto;display:block;margin:0.8em 0}\n";
  out += ".c{text-align:center}\n";
  // In print each section loses its card look and ends its sheet, so every PDF page starts on a
  // new one.
  out += "@media print{body{background:#fff}section{margin:0;padding:0;max-width:none;break-after:page}}\n";
  out += "</style>\n</head>\n<body>\n";
  for (const PageLayout& page : pages) {
    out += "<section>\n";
    for (const LayoutItem& item : page.items) {
      if (const auto* block = std::get_if<TextBlock>(&item)) append_block(out, *block, body);
      else append_picture(out, std::get<PagePicture>(item));
    }
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}
