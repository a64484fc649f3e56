#pragma once
// The Markdown text of a layout export (CommonMark): headings as "#" lines,
// paragraphs with bold and italic, "---" between PDF pages, and a link to
// each picture, which is written as a PNG file of its own in a folder
// beside the text. Any thread; cannot fail.

#include <string>
#include <string_view>
#include <vector>

#include "lib/bytes.h"
#include "pdf/convert/layout/page_layout.h"

struct MarkdownPicture {
  // "image-001.png", "image-002.png", ... ("image-1000.png" past 999).
  std::string name;
  SharedBytes png;
};

struct MarkdownExport {
  std::string text;
  // In order of appearance; empty when the pages hold no picture.
  std::vector<MarkdownPicture> pictures;
};

// folder_name is the pictures folder's own name as the links give it
// (blanks written as %20); body_size as for the other writers.
MarkdownExport write_markdown(const std::vector<PageLayout>& pages, std::string_view folder_name, float body_size);

// A span's text with the characters that Markdown reads as markup escaped
// (* < > [ \ ] _ ` |), and a backslash before a leading "#", "- " or "+ "
// (after leading white space).
std::string escape_markdown(std::string_view text);
