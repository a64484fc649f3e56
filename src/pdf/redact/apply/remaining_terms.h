#pragma once
// Where the texts a redaction applied still occur in the document outside
// page content, once the redaction has scrubbed the pages and removed what
// lay under its marks. A redaction that leaves them there is no clean
// success: the person is told where they remain.

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/redact/apply/redacted_terms.h"

// The places, each once and in this order:
// - "bookmarks": outline item titles (PDFDocEncoding, UTF-16 or UTF-8);
// - "info": the values of the document information dictionary;
// - "metadata": XMP metadata streams (XML character references read);
// - "links": the addresses of link annotations' URI actions;
// - "fields": form field values, default values, options and tooltips;
// - "annotations": the contents, subjects and authors of other
//   annotations on the pages.
// The outline and the field tree are walked at most 100,000 items deep and
// wide; metadata streams that do not decode are passed over.
std::vector<std::string> remaining_places(QPDF& qpdf, const RedactedTerms& terms);
