#pragma once
// Repair of damaged PDF files at open. A file that PDFium cannot read but
// that starts like a PDF (a file cut short, a broken cross-reference table,
// a lost trailer) is read again by the object-level reader, which rebuilds
// the cross-reference table from the objects it finds; when no trailer is
// left, the document catalog found among the objects stands in for it.
// Page tree entries that name lost objects are left out, and the repaired
// document is written to new bytes for PDFium. The file itself is never
// touched.

#include <optional>
#include <span>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"

// True when "%PDF-" occurs within the first 1024 bytes (where PDF readers
// look for the header).
bool has_pdf_header(std::span<const uint8_t> bytes);

// The document rebuilt from what is left of bytes, as new bytes, or
// "PDF_DAMAGED" when nothing readable is left (no catalog, no page).
Result<SharedBytes> repair_damaged_pdf(const SharedBytes& bytes, const std::optional<std::string>& password);
