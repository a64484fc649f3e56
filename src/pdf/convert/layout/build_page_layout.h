#pragma once
// Rebuilds one page's reading flow from its raw characters and pictures:
// characters into lines (by vertical overlap and horizontal gaps), lines
// into paragraphs (by indentation, spacing, size, weight and sentence ends,
// joining hyphenated words and CJK text without blanks), centred blocks,
// and pictures placed before the first block they start above. Pure
// computation on the export worker; never fails (the pictures arrive
// already encoded as PNG).

#include "pdf/convert/layout/page_content.h"
#include "pdf/convert/layout/page_layout.h"

PageLayout build_page_layout(const PageContent& content);
