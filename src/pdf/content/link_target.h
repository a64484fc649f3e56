#pragma once
// The address and the rectangle of a new link. Pure.

#include <array>
#include <string>
#include <string_view>

#include "lib/command_error.h"
#include "pdf/content/content_inputs.h"
#include "pdf/rewrite/page_geometry.h"

// The address as written: trimmed; kept as it is when it begins with
// "http://", "https://" or "mailto:" (any letter case); "https://" put in
// front of a text with a full stop and neither colon nor blank; anything
// else "INVALID_URI".
Result<std::string> normalize_link_uri(std::string_view uri);

// The link's /Rect [left bottom right top] in page space for a view
// rectangle on a page of this box and rotation (a NaN side of a pair gives
// way to the other).
std::array<float, 4> link_page_rect(const PageGeometry& geometry, const InRect& rect);
