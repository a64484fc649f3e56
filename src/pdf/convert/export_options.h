#pragma once
// The "options" argument of "pdf_export_start": {"kind", "dpi", "quality",
// "pages"}; keys not listed are ignored.

#include <expected>
#include <string>

#include "lib/json.h"
#include "pdf/convert/export_document.h"

// Fills kind, dpi, quality and pages of the request. The error is the
// argument error text: a missing or unknown kind (matched exactly, lower
// case), a dpi that is not an unsigned 32-bit integer, a quality above 255
// or negative, pages that are not a list of page indices.
std::expected<void, std::string> read_export_options(const Json& value, ExportRequest& request);
