#pragma once
// The DOCX package of a layout export: the pages' text blocks as paragraphs
// (headings as the styles "Heading1" to "Heading3", centring, fonts, sizes,
// bold and italic), a page break between PDF pages and the pictures inline,
// in a WordprocessingML package whose entries always come in the same order
// with the same dates. Positions on the page are not kept. Any thread.

#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/convert/layout/page_layout.h"

// body_size is the export's body text size in points (body_font_size).
// "ENCODE_FAILED" with the ZIP writer's text when the package cannot be
// built; nothing is written anywhere.
Result<Bytes> write_docx(const std::vector<PageLayout>& pages, float body_size);
