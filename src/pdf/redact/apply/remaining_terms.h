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

// What holds the terms, place by place, walked as above.
// Outline items whose title holds a term.
std::vector<QPDFObjectHandle> bookmarks_holding(QPDF& qpdf, const RedactedTerms& terms);
// Field nodes (terminal or not) holding a term in their value, default
// value, options or tooltip.
std::vector<QPDFObjectHandle> fields_holding(QPDF& qpdf, const RedactedTerms& terms);
// The annotations the pages list, in page order (an annotation two pages
// list comes twice).
std::vector<QPDFObjectHandle> page_annotations(QPDF& qpdf);
// Of these, the links whose URI action's address holds a term, and the
// other annotations (not links, not widgets) holding one in their
// contents, subject, author or rich text.
std::vector<QPDFObjectHandle> links_holding(const std::vector<QPDFObjectHandle>& annotations,
                                            const RedactedTerms& terms);
std::vector<QPDFObjectHandle> comments_holding(const std::vector<QPDFObjectHandle>& annotations,
                                               const RedactedTerms& terms);
