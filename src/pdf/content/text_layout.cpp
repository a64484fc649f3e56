/*
 * Cuts text at line feeds; a final feed adds no empty line, and empty text gives no lines.
 */
#include "pdf/content/text_layout.h"

std::vector<std::string> split_text_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t feed = text.find('\n', start);
    const size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(start, end - start);
    // A carriage return at the end of text without a feed stays.
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}
