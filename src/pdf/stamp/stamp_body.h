#pragma once
// Pieces of stamp stream bodies shared by the stamp kinds (pure).

#include <string>

#include "pdf/objects/color.h"
#include "pdf/rewrite/page_geometry.h"

// "r g b rg" and a line feed, numbers with format_content_number.
std::string fill_color_line(const RgbColor& color);

struct DisplayedSize {
  float width = 0, height = 0;
};

// The visible box's width and height as the page is displayed (swapped for
// a rotation of 90 or 270).
DisplayedSize displayed_size(const PageGeometry& geometry);
