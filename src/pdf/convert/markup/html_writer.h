#pragma once
// The HTML5 page of a layout export: one section per PDF page, headings,
// paragraphs with centring, sizes that differ from the body, bold and
// italic, and the pictures inlined as PNG data addresses, with a style
// sheet for screen and print. Every text from the document is escaped.
// Any thread; cannot fail.

#include <string>
#include <string_view>
#include <vector>

#include "pdf/convert/layout/page_layout.h"

// title is the page's title (escaped here); body_size as for the other
// writers.
std::string write_html(const std::vector<PageLayout>& pages, std::string_view title, float body_size);
