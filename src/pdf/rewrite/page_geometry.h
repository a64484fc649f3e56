#pragma once
// Inherited page attributes and the visible box and rotation of a page, at
// the object level. Keys are written as qpdf writes them, with the leading
// slash ("/MediaBox"). None of these fail: a missing or mistyped entry gives
// none, or the default named below.

#include <cstdint>
#include <optional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/objects/pdf_box.h"

struct PageGeometry {
  // The media box (default 0 0 612 792) clipped to the crop box when there
  // is one; an empty or inverted intersection is kept as it is.
  PdfBox box;
  // 0, 90, 180 or 270.
  uint32_t rotation = 0;
};

// The value of key on the page or the nearest ancestor that has it (the
// page and at most 64 ancestors), as stored: a reference stays a reference,
// a direct value is a copy. None when no dictionary on the way has it, or the
// "/Parent" chain breaks, loops or runs too deep.
std::optional<QPDFObjectHandle> inherited_page_attribute(QPDFObjectHandle page, const std::string& key);

// An inherited array of exactly four elements as a box; elements that are
// not numbers count as 0. None when missing or of another shape.
std::optional<PdfBox> inherited_rect(QPDFObjectHandle page, const std::string& key);

// "/Rotate" (inherited; a number truncated toward zero, anything else 0) is
// reduced into 0..359 and rounded down to a multiple of 90: 450 gives 90,
// -90 gives 270, 135 gives 90, -45 gives 270.
PageGeometry page_geometry(QPDFObjectHandle page);
