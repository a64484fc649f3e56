/*
 * Walks the pages in order and appends each item to one text, every block and picture link ending
 * in a blank line. Pictures are not written here: they are collected beside the text under the
 * names the links use, so the caller must store them under exactly those names. Each span is
 * escaped first and wrapped in emphasis markers second, or the markers would be escaped too.
 */
#include "pdf/convert/markup/markdown_writer.h"


#include "lib/unicode_text.h"
#include "pdf/convert/layout/layout_rules.h"
#include "pdf/convert/markup/markup_text.h"

namespace {

// An unescaped blank would end the link's target.
std::string link_folder(std::string_view folder) {
  std::string link;
  for (char c : folder) {
    if (c == ' ') link += "%20";
    else link += c;
  }
  return link;
}

std::string trim_end(std::string_view text) {
  std::u32string chars = decode_utf8(text);
  while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
  return encode_utf8(chars);
}

// "image-" and the number with at least three digits.
std::string picture_file_name(size_t n) {
  std::string number = std::to_string(n);
  // Pads on the left: 7 becomes 007, 1000 stays as it is.
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return "image-" + number + ".png";
}

}  // namespace

// The first pass can go byte by byte because the special characters are ASCII, which never occurs
// inside a multi-byte UTF-8 sequence. The second looks only at the start: "- item" gets a
// backslash, "-5" does not. A leading "*" needs no second look, as the first pass has escaped it.
std::string escape_markdown(std::string_view text) {
  constexpr std::string_view kSpecial = "*<>[\\]_`|";
  std::string escaped;
  escaped.reserve(text.size() + 4);
  for (char c : text) {
    if (kSpecial.find(c) != kSpecial.npos) escaped += '\\';
    escaped += c;
  }
  const std::u32string chars = decode_utf8(escaped);
  size_t first = 0;
  while (first < chars.size() && is_white_space(chars[first])) ++first;
  const bool starts_block = first < chars.size() &&
                            (chars[first] == U'#' || ((chars[first] == U'-' || chars[first] == U'+') &&
                                                      first + 1 < chars.size() && chars[first + 1] == U' '));
  if (!starts_block) return escaped;
  std::u32string_view all(chars);
  return encode_utf8(all.substr(0, first)) + "\\" + encode_utf8(all.substr(first));
}

MarkdownExport write_markdown(const std::vector<PageLayout>& pages, std::string_view folder_name, float body) {
  MarkdownExport result;
  std::string& out = result.text;
  const std::string folder = link_folder(folder_name);
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out += "---\n\n";
    for (const LayoutItem& item : pages[p].items) {
      if (const auto* image = std::get_if<PagePicture>(&item)) {
        // Numbering runs on across pages, so a picture's number is its place in the list plus one.
        std::string name = picture_file_name(result.pictures.size() + 1);
        out += "![](" + folder + "/" + name + ")\n\n";
        result.pictures.push_back({std::move(name), image->png});
        continue;
      }
      const auto& block = std::get<TextBlock>(item);
      const auto level = heading_level(block, body);
      if (level) out += std::string(static_cast<size_t>(*level), '#') + " ";
      std::string content;
      for (const TextSpan& span : block.spans) {
        std::string piece = escape_markdown(span.text);
        // Bold goes inside italic, so a span with both reads ***text***. Headings take no bold
        // markers.
        if (span.bold && !level) piece = wrap_markup(piece, "**");
        if (span.italic) piece = wrap_markup(piece, "*");
        content += piece;
      }
      out += trim_white_space(content) + "\n\n";
    }
  }
  // Cuts the blank line after the last item down to one line end; an export without items is a
  // single line feed.
  out = trim_end(out) + "\n";
  return result;
}
