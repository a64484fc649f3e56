#pragma once
// Rebuilds one page's reading flow from its raw characters and pictures:
// characters into lines (line_steps: overlap across the baseline and gaps
// along it, in the frame of each character's baseline, keeping ligatures and
// right-to-left lines whole), lines into paragraphs (by indentation, which is
// the right end for right-to-left lines, spacing, size, weight and sentence
// ends, joining hyphenated words and CJK text without blanks), centred
// blocks, and pictures placed before the first block they start above, all
// measured on the page as it is read (see page_layout.h). Pure computation
// on the export worker; never fails (the pictures arrive already encoded as
// PNG).

#include "pdf/convert/layout/page_content.h"
#include "pdf/convert/layout/page_layout.h"

PageLayout build_page_layout(const PageContent& content);
